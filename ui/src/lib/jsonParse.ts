import type { JsonValue } from "./jsonPath";
import { UNITS_PER_YIELD, type Steps } from "./slices";

const STRING = /"(?:[^"\\\u0000-\u001f]+|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const WHITE = /[ \t\n\r]*/y;
const LITERALS: Record<string, JsonValue> = { true: true, false: false, null: null };

type Container = { kind: "array"; value: JsonValue[] } | { kind: "object"; value: { [k: string]: JsonValue }; key: string };

function setMember(target: { [k: string]: JsonValue }, key: string, value: JsonValue) {
  // As JSON.parse does: "__proto__" is an own member, not the prototype.
  if (key === "__proto__") Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
  else target[key] = value;
}

const stringValue = (token: string) => (token.includes("\\") ? (JSON.parse(token) as string) : token.slice(1, -1));

// Parses JSON text with the same result as JSON.parse, yielding every few thousand tokens, so
// a large body can be parsed between frames. Gives null for text that is not JSON.
export function* parseJsonSteps(text: string): Steps<JsonValue | null> {
  let pos = 0;
  let units = 0;
  const stack: Container[] = [];
  const white = () => {
    WHITE.lastIndex = pos;
    WHITE.test(text);
    pos = WHITE.lastIndex;
  };
  const token = (pattern: RegExp): string | null => {
    pattern.lastIndex = pos;
    if (!pattern.test(text) || pattern.lastIndex === pos) return null;
    const t = text.slice(pos, pattern.lastIndex);
    pos = pattern.lastIndex;
    return t;
  };
  const readKey = (): string | null => {
    white();
    const key = token(STRING);
    if (key === null) return null;
    white();
    if (text[pos] !== ":") return null;
    pos += 1;
    return stringValue(key);
  };

  for (;;) {
    if (++units % UNITS_PER_YIELD === 0) yield;
    white();
    const c = text[pos];
    let value: JsonValue;
    if (c === "{" || c === "[") {
      pos += 1;
      white();
      if (text[pos] === (c === "{" ? "}" : "]")) {
        pos += 1;
        value = c === "{" ? {} : [];
      } else if (c === "[") {
        stack.push({ kind: "array", value: [] });
        continue;
      } else {
        const key = readKey();
        if (key === null) return null;
        stack.push({ kind: "object", value: {}, key });
        continue;
      }
    } else if (c === '"') {
      const t = token(STRING);
      if (t === null) return null;
      value = stringValue(t);
    } else if (c === "t" || c === "f" || c === "n") {
      const word = c === "t" ? "true" : c === "f" ? "false" : "null";
      if (!text.startsWith(word, pos)) return null;
      pos += word.length;
      value = LITERALS[word];
    } else {
      const t = token(NUMBER);
      if (t === null || t === "-") return null;
      value = Number(t);
    }

    // Place the value, then close every container that ends here.
    for (;;) {
      const top = stack[stack.length - 1];
      if (!top) {
        white();
        return pos === text.length ? value : null;
      }
      if (top.kind === "array") top.value.push(value);
      else setMember(top.value, top.key, value);
      white();
      const next = text[pos];
      pos += 1;
      if (next === ",") {
        if (top.kind === "object") {
          const key = readKey();
          if (key === null) return null;
          top.key = key;
        }
        break;
      }
      if (next !== (top.kind === "array" ? "]" : "}")) return null;
      stack.pop();
      value = top.value;
    }
  }
}
