// The JSONPath subset of the response filter and the preview's extractors.
import { drain, UNITS_PER_YIELD, type Steps } from "./slices";

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export type JsonPathToken =
  | { kind: "key"; key: string }
  | { kind: "index"; index: number }
  | { kind: "wildcard" }
  | { kind: "recursive"; key: string };

export type JsonPathEval =
  | { ok: true; matches: JsonValue[]; formatted: string }
  | { ok: false; matches: []; formatted: ""; error: string };

const INDEX_TEXT = /^-?\d+$/;

class JsonPathError extends Error {}

function segmentToken(segment: string): JsonPathToken {
  return INDEX_TEXT.test(segment) ? { kind: "index", index: Number(segment) } : { kind: "key", key: segment };
}

function readSegment(text: string, start: number): [string, number] {
  let end = start;
  while (end < text.length && text[end] !== "." && text[end] !== "[") end += 1;
  return [text.slice(start, end), end];
}

function readBracket(text: string, start: number, recursive: boolean): [JsonPathToken, number] {
  let pos = start;
  const skipSpace = () => {
    while (pos < text.length && /\s/.test(text[pos])) pos += 1;
  };
  skipSpace();
  if (pos >= text.length) throw new JsonPathError("Unclosed '[' in JSONPath");
  const ch = text[pos];
  if (ch === "*") {
    pos += 1;
    skipSpace();
    if (text[pos] !== "]") throw new JsonPathError("Expected ']' after '*'");
    return [{ kind: "wildcard" }, pos + 1];
  }
  if (ch === "'" || ch === '"') {
    pos += 1;
    let key = "";
    let closed = false;
    while (pos < text.length) {
      const c = text[pos];
      if (c === "\\" && pos + 1 < text.length) {
        key += text[pos + 1];
        pos += 2;
      } else if (c === ch) {
        closed = true;
        pos += 1;
        break;
      } else {
        key += c;
        pos += 1;
      }
    }
    if (!closed) throw new JsonPathError("Unclosed quote in JSONPath");
    skipSpace();
    if (text[pos] !== "]") throw new JsonPathError("Expected ']' after quoted key");
    return [recursive ? { kind: "recursive", key } : { kind: "key", key }, pos + 1];
  }
  const close = text.indexOf("]", pos);
  if (close < 0) throw new JsonPathError("Unclosed '[' in JSONPath");
  const inner = text.slice(pos, close).trim();
  if (!INDEX_TEXT.test(inner)) throw new JsonPathError(`Invalid array index: ${inner}`);
  return [{ kind: "index", index: Number(inner) }, close + 1];
}

export function tokenizeJsonPath(expression: string): JsonPathToken[] {
  let text = expression.trim();
  const tokens: JsonPathToken[] = [];
  if (text.startsWith("$")) text = text.slice(1);
  let pos = 0;
  while (pos < text.length) {
    if (text[pos] === ".") {
      let recursive = false;
      pos += 1;
      if (text[pos] === ".") {
        recursive = true;
        pos += 1;
      }
      if (pos >= text.length) throw new JsonPathError("Trailing dot in JSONPath");
      // A recursive star is a plain wildcard over the node's values.
      if (text[pos] === "*") {
        tokens.push({ kind: "wildcard" });
        pos += 1;
      } else if (text[pos] === "[") {
        const [token, next] = readBracket(text, pos + 1, recursive);
        tokens.push(token);
        pos = next;
      } else {
        const [segment, next] = readSegment(text, pos);
        if (segment === "") throw new JsonPathError("Empty segment in JSONPath");
        tokens.push(recursive ? { kind: "recursive", key: segment } : segmentToken(segment));
        pos = next;
      }
    } else if (text[pos] === "[") {
      const [token, next] = readBracket(text, pos + 1, false);
      tokens.push(token);
      pos = next;
    } else {
      const [segment, next] = readSegment(text, pos);
      tokens.push(segmentToken(segment));
      pos = next;
    }
  }
  return tokens;
}

function isObject(value: JsonValue): value is { [key: string]: JsonValue } {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function has(node: { [key: string]: JsonValue }, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(node, key);
}

// Depth first: an object gives its member of that name, then the walk enters its values in order.
function* collectRecursive(root: JsonValue, key: string, out: JsonValue[]): Steps<void> {
  const pending: JsonValue[] = [root];
  let units = 0;
  while (pending.length > 0) {
    if (++units % UNITS_PER_YIELD === 0) yield;
    const node = pending.pop() as JsonValue;
    if (Array.isArray(node)) {
      for (let i = node.length - 1; i >= 0; i -= 1) pending.push(node[i]);
    } else if (isObject(node)) {
      if (has(node, key)) out.push(node[key]);
      const members = Object.values(node);
      for (let i = members.length - 1; i >= 0; i -= 1) pending.push(members[i]);
    }
  }
}

function* step(node: JsonValue, token: JsonPathToken, out: JsonValue[]): Steps<void> {
  switch (token.kind) {
    case "key":
      if (isObject(node) && has(node, token.key)) out.push(node[token.key]);
      break;
    case "index":
      if (Array.isArray(node)) {
        const at = token.index < 0 ? node.length + token.index : token.index;
        if (at >= 0 && at < node.length) out.push(node[at]);
      } else if (isObject(node) && has(node, String(token.index))) {
        out.push(node[String(token.index)]);
      }
      break;
    case "wildcard":
      if (Array.isArray(node)) for (const element of node) out.push(element);
      else if (isObject(node)) for (const member of Object.values(node)) out.push(member);
      break;
    case "recursive":
      yield* collectRecursive(node, token.key, out);
      break;
  }
}

// Characters gathered before they are set aside as one chunk: a long text made of many small
// appends is slow to read from the start, a list of chunks is not.
const CHUNK_CHARS = 65536;

// JSON.stringify(value, null, 2) in chunks, written piece by piece so a large value can be laid
// out between frames.
export function* prettyChunks(root: JsonValue): Steps<string[]> {
  type Open = { array: JsonValue[] | null; object: { [k: string]: JsonValue } | null; keys: string[]; i: number };
  const stack: Open[] = [];
  const indents = [""];
  const indent = (depth: number) => {
    while (indents.length <= depth) indents.push(indents[indents.length - 1] + "  ");
    return indents[depth];
  };
  const chunks: string[] = [];
  let out = "";
  const write = (value: JsonValue) => {
    if (Array.isArray(value)) {
      if (value.length === 0) out += "[]";
      else {
        out += "[";
        stack.push({ array: value, object: null, keys: [], i: 0 });
      }
    } else if (isObject(value)) {
      const keys = Object.keys(value);
      if (keys.length === 0) out += "{}";
      else {
        out += "{";
        stack.push({ array: null, object: value, keys, i: 0 });
      }
    } else out += JSON.stringify(value);
  };
  write(root);
  let units = 0;
  while (stack.length > 0) {
    if (++units % UNITS_PER_YIELD === 0) yield;
    const top = stack[stack.length - 1];
    const size = top.array ? top.array.length : top.keys.length;
    if (top.i === size) {
      stack.pop();
      out += "\n" + indent(stack.length) + (top.array ? "]" : "}");
      continue;
    }
    if (out.length >= CHUNK_CHARS) {
      chunks.push(out);
      out = "";
    }
    out += (top.i === 0 ? "\n" : ",\n") + indent(stack.length);
    const at = top.i;
    top.i += 1;
    if (top.array) write(top.array[at]);
    else {
      out += JSON.stringify(top.keys[at]) + ": ";
      write((top.object as { [k: string]: JsonValue })[top.keys[at]]);
    }
  }
  chunks.push(out);
  return chunks;
}

export function* prettySteps(root: JsonValue): Steps<string> {
  return (yield* prettyChunks(root)).join("");
}

export type JsonPathChunks =
  | { ok: true; matches: JsonValue[]; chunks: string[] }
  | { ok: false; matches: []; chunks: []; error: string };

// The evaluation with its formatted text left in chunks.
export function* evalJsonPathChunks(value: JsonValue, expression: string): Steps<JsonPathChunks> {
  if (expression.trim() === "") return { ok: true, matches: [value], chunks: yield* prettyChunks(value) };
  let tokens: JsonPathToken[];
  try {
    tokens = tokenizeJsonPath(expression);
  } catch (error) {
    return { ok: false, matches: [], chunks: [], error: (error as Error).message };
  }
  let current: JsonValue[] = [value];
  for (const token of tokens) {
    const next: JsonValue[] = [];
    for (const node of current) yield* step(node, token, next);
    current = next;
    if (current.length === 0) break;
    yield;
  }
  const chunks = current.length === 0 ? ["[]"] : yield* prettyChunks(current.length === 1 ? current[0] : current);
  return { ok: true, matches: current, chunks };
}

export function evalJsonPath(value: JsonValue, expression: string): JsonPathEval {
  const result = drain(evalJsonPathChunks(value, expression));
  return result.ok
    ? { ok: true, matches: result.matches, formatted: result.chunks.join("") }
    : { ok: false, matches: [], formatted: "", error: result.error };
}
