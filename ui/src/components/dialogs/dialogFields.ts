// Bounds of the request timeout a dialog may send, and what a blank entry becomes.
export const MIN_TIMEOUT_MS = 500;
export const MAX_TIMEOUT_MS = 300_000;
export const DEFAULT_TIMEOUT_MS = 15_000;

// A typed timeout as the core may store it: whole, within bounds; not a number, or 0, is the default.
export function timeoutFromEntry(entry: string | number): number {
  const value = typeof entry === "number" ? entry : entry.trim() === "" ? Number.NaN : Number(entry);
  if (!Number.isFinite(value) || value === 0) return DEFAULT_TIMEOUT_MS;
  return Math.min(MAX_TIMEOUT_MS, Math.max(MIN_TIMEOUT_MS, Math.round(value)));
}

// Patterns split at line breaks and commas, trimmed, blanks and case-insensitive repeats dropped.
export function parseExcludeHosts(text: string): string[] {
  const seen = new Set<string>();
  const hosts: string[] = [];
  for (const piece of text.split(/[\r\n,]+/)) {
    const host = piece.trim();
    const folded = host.toLowerCase();
    if (host === "" || seen.has(folded)) continue;
    seen.add(folded);
    hosts.push(host);
  }
  return hosts;
}
