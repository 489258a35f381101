import type { JsonValue } from "./jsonPath";
import { reindentJson } from "./jsonText";

// Characters (UTF-16 code units) of a body drawn before the user asks for all of it.
export const LARGE_TEXT_LIMIT = 250_000;

export interface FormattedBody {
  formatted: string;
  isJson: boolean;
  // Parsed on first use only: the filter needs it, showing the body does not.
  readonly parsed: JsonValue | null;
}

export function prettyJson(body: string): FormattedBody {
  const trimmed = body.trim();
  const formatted = trimmed === "" ? null : reindentJson(trimmed, { indent: "  " });
  if (formatted === null) return { formatted: trimmed === "" ? "" : body, isJson: false, parsed: null };
  let parsed: JsonValue | null | undefined;
  return {
    formatted,
    isJson: true,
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

export function guardLargeText(text: string, limit: number = LARGE_TEXT_LIMIT): GuardedText {
  const truncated = text.length > limit;
  return { text: truncated ? text.slice(0, limit) : text, truncated, totalChars: text.length };
}

export function filterLines(text: string, query: string): string {
  const needle = query.trim().toLowerCase();
  if (needle === "") return text;
  return text
    .split("\n")
    .filter((line) => line.toLowerCase().includes(needle))
    .join("\n");
}
