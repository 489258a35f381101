import { continued, hasBody, hasFormBody, isJsonMode, jsLiteral } from "./body";
import type { SnippetRequest } from "./normalize";
import { jsonQuote as S } from "./quote";

function headerLines(r: SnippetRequest): string[] {
  if (r.headers.length === 0) return [];
  return ["  headers: {", ...r.headers.map((h) => `    ${S(h.key)}: ${S(h.value)},`), "  },"];
}

const fieldLines = (r: SnippetRequest) => r.formFields.map((f) => `  ${S(f.key)}: ${S(f.value)},`);

// The body member: the form variable, a JSON literal (wrapped as the target needs) or the text.
function bodyLine(r: SnippetRequest, member: string, formName: string, wrap: (literal: string) => string): string[] {
  if (hasFormBody(r)) return [member === formName ? `  ${member},` : `  ${member}: ${formName},`];
  if (!hasBody(r)) return [];
  const literal = isJsonMode(r) ? jsLiteral(r.bodyText) : null;
  return [`  ${member}: ${literal === null ? S(r.bodyText) : wrap(continued(literal))},`];
}

export function fetchSnippet(r: SnippetRequest): string {
  const lines: string[] = [];
  if (hasFormBody(r)) lines.push("const body = new URLSearchParams({", ...fieldLines(r), "});", "");
  lines.push(`const response = await fetch(${S(r.url)}, {`, `  method: ${S(r.method)},`);
  lines.push(...headerLines(r));
  lines.push(...bodyLine(r, "body", "body", (literal) => `JSON.stringify(${literal})`));
  lines.push("});", "const data = await response.text();", "console.log(response.status, data);");
  return lines.join("\n");
}

export function axiosSnippet(r: SnippetRequest): string {
  const lines = ['import axios from "axios";', ""];
  if (hasFormBody(r)) lines.push("const formData = new URLSearchParams({", ...fieldLines(r), "});", "");
  lines.push("const { status, data } = await axios.request({", `  method: ${S(r.method)},`, `  url: ${S(r.url)},`);
  lines.push(...headerLines(r));
  lines.push(...bodyLine(r, "data", "formData", (literal) => literal));
  lines.push("});", "console.log(status, data);");
  return lines.join("\n");
}
