import { parseJsonSteps } from "./jsonParse";
import type { JsonValue } from "./jsonPath";
import { createJsonLayout, layoutHead, measureJson } from "./jsonText";
import { drain, UNITS_PER_YIELD, type Steps } from "./slices";

// Characters (UTF-16 code units) of a body drawn before the user asks for all of it.
export const LARGE_TEXT_LIMIT = 250_000;

// A text that can tell its length and give its start without being built whole.
export interface ShownText {
  readonly length: number;
  head(count: number): string;
  full(): string;
  // The whole text, built in steps where building it takes long.
  fullSteps(): Steps<string>;
}

export const plainText = (text: string): ShownText => ({
  length: text.length,
  head: (count) => text.slice(0, count),
  full: () => text,
  *fullSteps() {
    return text;
  },
});

export function chunkedText(chunks: string[]): ShownText {
  let whole: string | undefined;
  return {
    length: chunks.reduce((n, c) => n + c.length, 0),
    head(count) {
      let head = "";
      for (const chunk of chunks) {
        if (head.length >= count) break;
        head += chunk;
      }
      return head.slice(0, count);
    },
    full: () => (whole ??= chunks.join("")),
    *fullSteps() {
      return (whole ??= chunks.join(""));
    },
  };
}

export interface FormattedBody {
  isJson: boolean;
  // The formatted body; for JSON it is laid out on first use of `formatted`.
  text: ShownText;
  readonly formatted: string;
  // Parsed on first use only: the filter needs it, showing the body does not.
  readonly parsed: JsonValue | null;
  // The same value, parsed in steps; every caller shares one parse.
  parsedSteps(): Steps<JsonValue | null>;
}

const PRETTY = { indent: "  " };

export function prettyJson(body: string): FormattedBody {
  const trimmed = body.trim();
  const length = trimmed === "" ? null : measureJson(trimmed, PRETTY);
  if (length === null) {
    const text = plainText(trimmed === "" ? "" : body);
    return {
      isJson: false,
      text,
      formatted: text.full(),
      parsed: null,
      *parsedSteps() {
        return null;
      },
    };
  }
  // One layout of the whole text, advanced by whichever caller asks next, and kept once finished.
  const layout = createJsonLayout(trimmed, PRETTY);
  // The pieces of each slice are joined at once, so millions of small strings never outlive
  // a slice (keeping them to the end cost more in garbage collection than the layout itself).
  const parts: string[] = [];
  const chunks: string[] = [];
  const collect = (piece: string) => parts.push(piece) > 0;
  let formatted: string | undefined;
  function* fullSteps(): Steps<string> {
    while (formatted === undefined) {
      const paused = layout.run(collect, UNITS_PER_YIELD) === "paused";
      chunks.push(parts.join(""));
      parts.length = 0;
      if (paused) yield;
      else formatted = chunks.splice(0).join("");
    }
    return formatted;
  }
  const full = () => drain(fullSteps());
  const text: ShownText = {
    length,
    head: (count) => (formatted !== undefined || count >= length ? full().slice(0, count) : layoutHead(trimmed, PRETTY, count)),
    full,
    fullSteps,
  };
  // One parse, advanced by whichever caller asks next, and kept once finished.
  const parse = parseJsonSteps(trimmed);
  let parsed: { value: JsonValue | null } | null = null;
  const advance = () => {
    const next = parse.next();
    if (next.done) parsed = { value: next.value };
  };
  function* parsedSteps(): Steps<JsonValue | null> {
    while (parsed === null) {
      advance();
      yield;
    }
    return parsed.value;
  }
  return {
    isJson: true,
    text,
    get formatted() {
      return full();
    },
    get parsed() {
      return drain(parsedSteps());
    },
    parsedSteps,
  };
}

export interface GuardedText {
  text: string;
  truncated: boolean;
  totalChars: number;
}

export function guardShownText(text: ShownText, limit: number = LARGE_TEXT_LIMIT): GuardedText {
  const truncated = text.length > limit;
  return { text: truncated ? text.head(limit) : text.full(), truncated, totalChars: text.length };
}

export const guardLargeText = (text: string, limit: number = LARGE_TEXT_LIMIT) => guardShownText(plainText(text), limit);

export function* filterLinesSteps(text: string, query: string): Steps<string> {
  const needle = query.trim().toLowerCase();
  if (needle === "") return text;
  const kept: string[] = [];
  let start = 0;
  let units = 0;
  while (start <= text.length) {
    if (++units % UNITS_PER_YIELD === 0) yield;
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    const line = text.slice(start, end);
    if (line.toLowerCase().includes(needle)) kept.push(line);
    start = end + 1;
  }
  return kept.join("\n");
}

export const filterLines = (text: string, query: string): string => drain(filterLinesSteps(text, query));
