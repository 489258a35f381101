// The core's secret masking rule: a secret value is found in every spelling it takes on its way
// into a request or a snippet, and replaced by the mask:
// - as written;
// - JSON-escaped (any escape, "\uXXXX" in either case of hex);
// - percent-encoded (either case of hex, a space as "+" or "%20", any set of characters left as
//   is; also with a "\" written as "/", as a URL parser does in an http(s) path);
// - inside the Base64 of a "Basic" credential: then "Basic" and the whole credential are masked.
// At each place the longest secret that matches wins, the text is scanned left to right without
// overlaps, and a mask is never rewritten by a shorter secret.

// One unit read from the text: what it stands for (UTF-16 code units or UTF-8 bytes, by the
// spelling) and how many characters of the text it takes.
interface Unit {
  values: number[];
  length: number;
  orValue?: number; // a second value a one-value unit may stand for
}

interface Spelling {
  read: (text: string, pos: number) => Unit | null;
  bytes: boolean; // units are UTF-8 bytes, not UTF-16 code units
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const JSON_SHORT: Record<string, string> = { '"': '"', "\\": "\\", "/": "/", b: "\b", f: "\f", n: "\n", r: "\r", t: "\t" };
const HEX4 = /^[0-9a-fA-F]{4}$/;
const HEX2 = /^[0-9a-fA-F]{2}$/;
const BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const BASIC_CREDENTIAL = /basic(?:[ \t]|%20)+([A-Za-z0-9+/]+)(={0,2})/iy;

function rawUnit(text: string, pos: number): Unit {
  return { values: [text.charCodeAt(pos)], length: 1 };
}

// Inside a JSON string every backslash starts an escape.
function jsonUnit(text: string, pos: number): Unit | null {
  if (text[pos] !== "\\") return rawUnit(text, pos);
  const next = text[pos + 1];
  if (next !== undefined && next in JSON_SHORT) return { values: [JSON_SHORT[next].charCodeAt(0)], length: 2 };
  const hex = text.slice(pos + 2, pos + 6);
  return next === "u" && HEX4.test(hex) ? { values: [parseInt(hex, 16)], length: 6 } : null;
}

// A character as the UTF-8 bytes a percent-encoder works on.
function rawBytes(text: string, pos: number): Unit {
  const point = text.codePointAt(pos) ?? 0;
  const character = String.fromCodePoint(point);
  return { values: Array.from(encoder.encode(character)), length: character.length };
}

function percentUnit(text: string, pos: number): Unit {
  const hex = text.slice(pos + 1, pos + 3);
  if (text[pos] === "%" && HEX2.test(hex)) return { values: [parseInt(hex, 16)], length: 3 };
  return rawBytes(text, pos);
}

// Form encoding writes a space as "+" and never leaves a "+" as it is.
function formUnit(text: string, pos: number): Unit {
  return text[pos] === "+" ? { values: [0x20], length: 1 } : percentUnit(text, pos);
}

function urlPathUnit(text: string, pos: number): Unit {
  const unit = percentUnit(text, pos);
  return text[pos] === "/" ? { ...unit, orValue: 0x5c } : unit;
}

const SPELLINGS: Spelling[] = [
  { read: rawUnit, bytes: false },
  { read: jsonUnit, bytes: false },
  { read: formUnit, bytes: true },
  { read: urlPathUnit, bytes: true },
];

interface Secret {
  units: number[]; // UTF-16 code units
  bytes: number[]; // UTF-8 bytes
}

// The length of the text at `pos` that spells the secret unit by unit, or 0.
function spelledLength(secret: Secret, text: string, pos: number, spelling: Spelling): number {
  const wanted = spelling.bytes ? secret.bytes : secret.units;
  let done = 0;
  let at = pos;
  while (done < wanted.length) {
    if (at >= text.length) return 0;
    const unit = spelling.read(text, at);
    if (!unit) return 0;
    const same = unit.values.every((value, k) => wanted[done + k] === value);
    const alternative = unit.values.length === 1 && unit.orValue !== undefined && wanted[done] === unit.orValue;
    if (!same && !alternative) return 0;
    done += unit.values.length;
    at += unit.length;
  }
  return at - pos;
}

function base64Bytes(digits: string): Uint8Array {
  const out: number[] = [];
  let bits = 0;
  let count = 0;
  for (const digit of digits) {
    bits = ((bits << 6) | BASE64.indexOf(digit)) & 0xffffff;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push((bits >> count) & 0xff);
    }
  }
  return Uint8Array.from(out);
}

export class SecretMask {
  private readonly secrets: Secret[];
  private readonly mayStart = new Set<string>(); // characters at which a spelling can begin

  constructor(
    values: string[],
    private readonly mask: string,
  ) {
    this.secrets = values
      .filter((value) => value !== "")
      .sort((a, b) => b.length - a.length)
      .map((value) => ({
        units: Array.from({ length: value.length }, (_, i) => value.charCodeAt(i)),
        bytes: Array.from(encoder.encode(value)),
      }));
    if (this.secrets.length === 0) return;
    for (const value of values) if (value !== "") this.mayStart.add(value[0]);
    for (const start of ["\\", "%", "+", "B", "b"]) this.mayStart.add(start);
  }

  apply(text: string): string {
    if (this.secrets.length === 0) return text;
    let out = "";
    for (let pos = 0; pos < text.length; ) {
      const length = this.matchAt(text, pos);
      if (length > 0) {
        out += this.mask;
        pos += length;
      } else {
        out += text[pos];
        pos += 1;
      }
    }
    return out;
  }

  private matchAt(text: string, pos: number): number {
    if (!this.mayStart.has(text[pos])) return 0;
    const basic = this.basicCredentialAt(text, pos);
    if (basic > 0) return basic;
    for (const secret of this.secrets) {
      for (const spelling of SPELLINGS) {
        const length = spelledLength(secret, text, pos, spelling);
        if (length > 0) return length;
      }
    }
    return 0;
  }

  // "Basic", blanks and Base64 digits whose credential holds a secret: the length of all of it.
  private basicCredentialAt(text: string, pos: number): number {
    if ((text[pos] !== "B" && text[pos] !== "b") || (pos > 0 && /[A-Za-z0-9]/.test(text[pos - 1]))) return 0;
    BASIC_CREDENTIAL.lastIndex = pos;
    const found = BASIC_CREDENTIAL.exec(text);
    if (!found) return 0;
    const credential = decoder.decode(base64Bytes(found[1]));
    for (let k = 0; k < credential.length; k += 1) {
      if (this.matchAt(credential, k) > 0) return found[0].length;
    }
    return 0;
  }
}
