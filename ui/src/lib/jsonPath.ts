// The JSONPath subset of the response filter and the preview's extractors.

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

function collectRecursive(node: JsonValue, key: string, out: JsonValue[]): void {
  if (Array.isArray(node)) {
    for (const element of node) collectRecursive(element, key, out);
  } else if (isObject(node)) {
    if (has(node, key)) out.push(node[key]);
    for (const member of Object.values(node)) collectRecursive(member, key, out);
  }
}

function step(node: JsonValue, token: JsonPathToken, out: JsonValue[]): void {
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
      if (Array.isArray(node)) out.push(...node);
      else if (isObject(node)) out.push(...Object.values(node));
      break;
    case "recursive":
      collectRecursive(node, token.key, out);
      break;
  }
}

const pretty = (value: JsonValue) => JSON.stringify(value, null, 2);

export function evalJsonPath(value: JsonValue, expression: string): JsonPathEval {
  if (expression.trim() === "") return { ok: true, matches: [value], formatted: pretty(value) };
  let tokens: JsonPathToken[];
  try {
    tokens = tokenizeJsonPath(expression);
  } catch (error) {
    return { ok: false, matches: [], formatted: "", error: (error as Error).message };
  }
  let current: JsonValue[] = [value];
  for (const token of tokens) {
    const next: JsonValue[] = [];
    for (const node of current) step(node, token, next);
    current = next;
    if (current.length === 0) break;
  }
  const formatted = current.length === 0 ? "[]" : current.length === 1 ? pretty(current[0]) : pretty(current);
  return { ok: true, matches: current, formatted };
}
