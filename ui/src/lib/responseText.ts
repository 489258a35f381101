import type { JsonValue } from "./jsonPath";
import { layoutHead, measureJson, reindentJson } from "./jsonText";

// Characters (UTF-16 code units) of a body drawn before the user asks for all of it.
export const LARGE_TEXT_LIMIT = 250_000;

// A text that can tell its length and give its start without being built whole.
export interface ShownText {
  readonly length: number;
  head(count: number): string;
  full(): string;
}

export const plainText = (text: string): ShownText => ({
  length: text.length,
  head: (count) => text.slice(0, count),
  full: () => text,
});

export interface FormattedBody {
  isJson: boolean;
  // The formatted body; for JSON it is laid out on first use of `formatted`.
  text: ShownText;
  readonly formatted: string;
  // Parsed on first use only: the filter needs it, showing the body does not.
  readonly parsed: JsonValue | null;
}

const PRETTY = { indent: "  " };

export function prettyJson(body: string): FormattedBody {
  const trimmed = body.trim();
  const length = trimmed === "" ? null : measureJson(trimmed, PRETTY);
  if (length === null) {
    const text = plainText(trimmed === "" ? "" : body);
    return { isJson: false, text, formatted: text.full(), parsed: null };
  }
  let formatted: string | undefined;
  const full = () => (formatted ??= reindentJson(trimmed, PRETTY) as string);
  const text: ShownText = {
    length,
    head: (count) => (formatted !== undefined || count >= length ? full().slice(0, count) : layoutHead(trimmed, PRETTY, count)),
    full,
  };
  let parsed: JsonValue | null | undefined;
  return {
    isJson: true,
    text,
    get formatted() {
      return full();
    },
    get parsed() {
      if (parsed === undefined) {
        try {
          parsed = JSON.parse(trimmed) as JsonValue;
        } catch {
          // Nesting deeper than the engine's parser allows.
          parsed = null;
        }
      }
      return parsed;
    },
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

export function filterLines(text: string, query: string): string {
  const needle = query.trim().toLowerCase();
  if (needle === "") return text;
  return text
    .split("\n")
    .filter((line) => line.toLowerCase().includes(needle))
    .join("\n");
}
