import { reindentJson } from "../jsonText";
import type { SnippetRequest } from "./normalize";

export const hasBody = (r: SnippetRequest) => r.bodyMode !== "none" && r.bodyText !== "";
export const hasFormBody = (r: SnippetRequest) => r.bodyMode === "form" && r.formFields.length > 0;
export const isJsonMode = (r: SnippetRequest) => r.bodyMode === "json" || r.bodyMode === "graphql";

// Continuation lines of a literal placed after two spaces of indentation.
export const continued = (text: string) => text.replace(/\n/g, "\n  ");

// A JSON body as a JavaScript literal, from the body's own tokens. A "__proto__" key is written
// computed, as a plain one would set the object's prototype instead of a member.
export function jsLiteral(bodyText: string): string | null {
  return reindentJson(bodyText.trim(), {
    indent: "  ",
    key: (token) => (JSON.parse(token) === "__proto__" ? `[${token}]` : token),
  });
}

const PYTHON_WORDS = { true: "True", false: "False", null: "None" } as const;
// Python reads some JSON escapes (\/) differently, so strings are written afresh.
const pythonString = (token: string) => JSON.stringify(JSON.parse(token));

export function pythonLiteral(bodyText: string): string | null {
  return reindentJson(bodyText.trim(), {
    indent: "    ",
    key: pythonString,
    string: pythonString,
    literal: (word) => PYTHON_WORDS[word],
  });
}
