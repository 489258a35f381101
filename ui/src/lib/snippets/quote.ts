// How each target language writes a text literal.

// Methods written unquoted; anything else is quoted so it cannot be read as code.
const BARE_WORD = /^[A-Za-z0-9_-]+$/;
// PowerShell reads the four typographic single quotes as quotes too.
const PS_QUOTES = /['\u2018-\u201b]/g;
// Bidirectional controls, which compilers reject or which hide what a literal says.
const BIDI = /[\u202a-\u202e\u2066-\u2069]/;

export const isBareWord = (text: string) => BARE_WORD.test(text);

export const shellQuote = (text: string) => `'${text.replace(/'/g, "'\\''")}'`;

export const psEscape = (text: string) => text.replace(PS_QUOTES, (q) => q + q);
export const psQuote = (text: string) => `'${psEscape(text)}'`;

// JSON string form: valid in JavaScript, TypeScript, Python and Java.
export const jsonQuote = (text: string) => JSON.stringify(text);

const hex = (cp: number, width: number) => cp.toString(16).toUpperCase().padStart(width, "0");
const SIMPLE: Record<string, string> = { '"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t" };

// Go and Rust literals: simple escapes, control characters by number, lone surrogates
// (which neither language can hold) as U+FFFD.
function quoteCodePoints(text: string, byNumber: (cp: number) => string): string {
  let out = '"';
  for (const ch of text) {
    const cp = ch.codePointAt(0) as number;
    if (SIMPLE[ch] !== undefined) out += SIMPLE[ch];
    else if (cp < 0x20 || cp === 0x7f || cp === 0xfeff || BIDI.test(ch)) out += byNumber(cp);
    else if (cp >= 0xd800 && cp <= 0xdfff) out += byNumber(0xfffd);
    else out += ch;
  }
  return out + '"';
}

export const goQuote = (text: string) =>
  quoteCodePoints(text, (cp) => (cp < 0x80 ? `\\x${hex(cp, 2)}` : `\\u${hex(cp, 4)}`));

export const rustQuote = (text: string) => quoteCodePoints(text, (cp) => `\\u{${hex(cp, 2)}}`);

// A Rust byte-string literal holds ASCII only: every other byte of the UTF-8 form by number.
export function rustBytes(text: string): string {
  let out = 'b"';
  for (const byte of new TextEncoder().encode(text)) {
    const ch = String.fromCharCode(byte);
    if (SIMPLE[ch] !== undefined) out += SIMPLE[ch];
    else if (byte < 0x20 || byte >= 0x7f) out += `\\x${hex(byte, 2)}`;
    else out += ch;
  }
  return out + '"';
}
