// Lays out JSON text from its own tokens: numbers, escapes and repeated keys stay exactly as the
// sender wrote them. The layout goes to a writer, so a caller can measure the result or take
// only its start without building the whole text.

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

// Takes each piece of the layout in order; answering false stops the layout there.
export type JsonWriter = (piece: string) => boolean;
export type LayoutResult = "done" | "stopped" | "invalid";

const STRING = /"(?:[^"\\\u0000-\u001f]+|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const SPACE = 32;
const TAB = 9;
const LF = 10;
const CR = 13;
const QUOTE = 34;
const COMMA = 44;
const COLON = 58;
const OPEN_BRACE = 123;
const CLOSE_BRACE = 125;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;
const LITERALS = { 116: "true", 102: "false", 110: "null" } as const;

export interface JsonLayout {
  // Lays out up to `maxValues` more values; "paused" when that many were written and more follow.
  run(write: JsonWriter, maxValues?: number): LayoutResult | "paused";
}

// A layout that can stop between two values and go on later, so a long text can be laid out
// between frames.
export function createJsonLayout(text: string, style: JsonStyle): JsonLayout {
  const n = text.length;
  const unit = style.indent;
  const colon = unit === null ? ":" : ": ";
  const newlines = ["\n"];
  const newline = (depth: number) => {
    if (unit === null) return "";
    while (newlines.length <= depth) newlines.push(newlines[newlines.length - 1] + unit);
    return newlines[depth];
  };
  const closers: number[] = [];
  let pos = 0;

  const skipSpace = () => {
    let c = text.charCodeAt(pos);
    while (c === SPACE || c === LF || c === CR || c === TAB) c = text.charCodeAt(++pos);
    return c;
  };
  const stringToken = (): string | null => {
    STRING.lastIndex = pos;
    if (!STRING.test(text)) return null;
    const token = text.slice(pos, STRING.lastIndex);
    pos = STRING.lastIndex;
    return token;
  };
  // A member's key and colon; null when they are not there.
  const keyPiece = (): string | null => {
    if (skipSpace() !== QUOTE) return null;
    const key = stringToken();
    if (key === null || skipSpace() !== COLON) return null;
    pos += 1;
    return (style.key ? style.key(key) : key) + colon;
  };

  let finished: LayoutResult | null = null;
  const run = (write: JsonWriter, maxValues = Infinity): LayoutResult | "paused" => {
    if (finished !== null) return finished;
    let values = 0;
    for (;;) {
      if (values++ >= maxValues) return "paused";
      // A value is expected here.
      const c = skipSpace();
      let piece: string;
      if (c === OPEN_BRACE || c === OPEN_BRACKET) {
        const close = c === OPEN_BRACE ? CLOSE_BRACE : CLOSE_BRACKET;
        pos += 1;
        if (skipSpace() === close) {
          pos += 1;
          piece = c === OPEN_BRACE ? "{}" : "[]";
        } else {
          if (closers.length === MAX_JSON_DEPTH) return (finished = "invalid");
          closers.push(close);
          let open = (c === OPEN_BRACE ? "{" : "[") + newline(closers.length);
          if (c === OPEN_BRACE) {
            const key = keyPiece();
            if (key === null) return (finished = "invalid");
            open += key;
          }
          if (!write(open)) return (finished = "stopped");
          continue;
        }
      } else if (c === QUOTE) {
        const token = stringToken();
        if (token === null) return (finished = "invalid");
        piece = style.string ? style.string(token) : token;
      } else if (c === 116 || c === 102 || c === 110) {
        const word = LITERALS[c];
        if (!text.startsWith(word, pos)) return (finished = "invalid");
        pos += word.length;
        piece = style.literal ? style.literal(word) : word;
      } else {
        NUMBER.lastIndex = pos;
        if (!NUMBER.test(text) || NUMBER.lastIndex === pos) return (finished = "invalid");
        piece = text.slice(pos, NUMBER.lastIndex);
        if (piece === "-") return (finished = "invalid");
        pos = NUMBER.lastIndex;
      }

      // After a value: commas and closing brackets until the next value or the end.
      for (;;) {
        const next = skipSpace();
        if (closers.length === 0) {
          if (pos !== n) return (finished = "invalid");
          return (finished = write(piece) ? "done" : "stopped");
        }
        const close = closers[closers.length - 1];
        if (next === COMMA) {
          pos += 1;
          piece += "," + newline(closers.length);
          if (close === CLOSE_BRACE) {
            const key = keyPiece();
            if (key === null) return (finished = "invalid");
            piece += key;
          }
          break;
        }
        if (next !== close) return (finished = "invalid");
        pos += 1;
        closers.pop();
        piece += newline(closers.length) + (close === CLOSE_BRACE ? "}" : "]");
      }
      if (!write(piece)) return (finished = "stopped");
    }
  };
  return { run };
}

export const layoutJson = (text: string, style: JsonStyle, write: JsonWriter): LayoutResult =>
  createJsonLayout(text, style).run(write) as LayoutResult;

export function reindentJson(text: string, style: JsonStyle): string | null {
  const parts: string[] = [];
  const result = layoutJson(text, style, (piece) => {
    parts.push(piece);
    return true;
  });
  return result === "done" ? parts.join("") : null;
}

// The length of the layout, or null when the text is not JSON.
export function measureJson(text: string, style: JsonStyle): number | null {
  let length = 0;
  const result = layoutJson(text, style, (piece) => {
    length += piece.length;
    return true;
  });
  return result === "done" ? length : null;
}

// The first `count` characters of the layout of text already known to be JSON.
export function layoutHead(text: string, style: JsonStyle, count: number): string {
  let head = "";
  layoutJson(text, style, (piece) => {
    head += piece;
    return head.length < count;
  });
  return head.slice(0, count);
}
