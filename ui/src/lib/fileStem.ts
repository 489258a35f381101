import { randomUuid } from "./random";

// The core's limit on a collection file stem.
const MAX_STEM_CHARS = 64;
const WHITE_SPACE = /[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]/;

function stemChar(ch: string): string {
  if (/[A-Za-z0-9]/.test(ch)) return ch.toLowerCase();
  if (ch === "-" || ch === "_") return ch;
  if (WHITE_SPACE.test(ch)) return "-";
  return "_";
}

// The stem the core's rule derives from a name, or "" where it would pick a random one.
export function fixedFileStem(name: string): string {
  const mapped = Array.from(name, stemChar).join("").replace(/^[-_.]+|[-_.]+$/g, "");
  return Array.from(mapped).slice(0, MAX_STEM_CHARS).join("");
}

// The core's rule for naming a collection file; used to foresee the file name it will choose.
export function sanitizeFileStem(name: string): string {
  return fixedFileStem(name) || `collection-${randomUuid().replace(/-/g, "").slice(0, 8)}`;
}

// The browser preview's simpler slug: lower case, other runs become "-".
export function previewSlug(name: string, fallback: string): string {
  const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, "-");
  return slug === "" ? fallback : slug;
}
