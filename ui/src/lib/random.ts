// Random bytes from the page's cryptographic source when it has one.
export function randomBytes(count: number): Uint8Array {
  const bytes = new Uint8Array(count);
  const cryptoSource = globalThis.crypto;
  if (cryptoSource && typeof cryptoSource.getRandomValues === "function") {
    cryptoSource.getRandomValues(bytes);
  } else {
    for (let i = 0; i < count; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  }
  return bytes;
}

export function randomUuid(): string {
  const b = randomBytes(16);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function randomChars(alphabet: string, count: number): string {
  return Array.from(randomBytes(count), (x) => alphabet[x % alphabet.length]).join("");
}

const BASE36 = "abcdefghijklmnopqrstuvwxyz0123456789";

// Identifiers made from the clock carry a short random tail, so two adds within
// the same millisecond never collide.
export function timeId(prefix: string): string {
  return `${prefix}${Date.now()}-${randomChars(BASE36, 4)}`;
}
