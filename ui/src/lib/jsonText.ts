// Re-indents JSON text from its own tokens: numbers, escapes and repeated keys stay exactly as
// the sender wrote them. Gives null when the text is not one valid JSON value.

export interface JsonStyle {
  // One level of indentation; null writes the compact form.
  indent: string | null;
  // Each receives the token as written (strings with their quotes).
  string?: (token: string) => string;
  key?: (token: string) => string;
  literal?: (word: "true" | "false" | "null") => string;
}

// Deepest nesting laid out; deeper text counts as not JSON, so its indentation cannot explode.
export const MAX_JSON_DEPTH = 1000;

const SPACE = 32;
const TAB = 9;
const LF = 10;
const CR = 13;
const QUOTE = 34;
const BACKSLASH = 92;
const SIMPLE_ESCAPES = new Set(['"', "\\", "/", "b", "f", "n", "r", "t"]);
const HEX = /^[0-9a-fA-F]{4}$/;
const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const LITERALS = ["true", "false", "null"] as const;

export function reindentJson(text: string, style: JsonStyle): string | null {
  const n = text.length;
  const indents = [""];
  const unit = style.indent;
  const newline = (depth: number) => {
    if (unit === null) return "";
    while (indents.length <= depth) indents.push(indents[indents.length - 1] + unit);
    return "\n" + indents[depth];
  };
  const colon = unit === null ? ":" : ": ";
  const stack: string[] = [];
  let pos = 0;
  let out = "";

  const skipSpace = () => {
    while (pos < n) {
      const c = text.charCodeAt(pos);
      if (c !== SPACE && c !== TAB && c !== LF && c !== CR) break;
      pos += 1;
    }
  };

  const readString = (): string | null => {
    const start = pos;
    pos += 1;
    while (pos < n) {
      const c = text.charCodeAt(pos);
      if (c === QUOTE) {
        pos += 1;
        return text.slice(start, pos);
      }
      if (c < 0x20) return null;
      if (c === BACKSLASH) {
        const e = text[pos + 1];
        if (e === "u") {
          if (!HEX.test(text.slice(pos + 2, pos + 6))) return null;
          pos += 6;
        } else if (e !== undefined && SIMPLE_ESCAPES.has(e)) pos += 2;
        else return null;
      } else pos += 1;
    }
    return null;
  };

  // A member's key and colon; false when they are not there.
  const readKey = (): boolean => {
    skipSpace();
    if (text.charCodeAt(pos) !== QUOTE) return false;
    const key = readString();
    if (key === null) return false;
    skipSpace();
    if (text[pos] !== ":") return false;
    pos += 1;
    out += (style.key ? style.key(key) : key) + colon;
    return true;
  };

  const readScalar = (): boolean => {
    const c = text[pos];
    if (c === '"') {
      const token = readString();
      if (token === null) return false;
      out += style.string ? style.string(token) : token;
      return true;
    }
    for (const word of LITERALS) {
      if (text.startsWith(word, pos)) {
        pos += word.length;
        out += style.literal ? style.literal(word) : word;
        return true;
      }
    }
    NUMBER.lastIndex = pos;
    const match = NUMBER.exec(text);
    if (!match || match[0] === "" || match[0] === "-") return false;
    pos += match[0].length;
    out += match[0];
    return true;
  };

  for (;;) {
    // A value is expected here.
    skipSpace();
    const open = text[pos];
    if (open === "{" || open === "[") {
      const close = open === "{" ? "}" : "]";
      pos += 1;
      skipSpace();
      if (text[pos] === close) {
        pos += 1;
        out += open + close;
      } else {
        if (stack.length === MAX_JSON_DEPTH) return null;
        stack.push(close);
        out += open + newline(stack.length);
        if (open === "{" && !readKey()) return null;
        continue;
      }
    } else if (!readScalar()) return null;

    // After a value: commas and closing brackets until the next value or the end.
    for (;;) {
      skipSpace();
      if (stack.length === 0) return pos === n ? out : null;
      const close = stack[stack.length - 1];
      if (text[pos] === ",") {
        pos += 1;
        out += "," + newline(stack.length);
        if (close === "}" && !readKey()) return null;
        break;
      }
      if (text[pos] !== close) return null;
      pos += 1;
      stack.pop();
      out += newline(stack.length) + close;
    }
  }
}
