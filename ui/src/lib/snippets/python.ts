import { hasBody, hasFormBody, isJsonMode, pythonLiteral } from "./body";
import type { SnippetRequest } from "./normalize";
import { jsonQuote as S } from "./quote";

const dictLines = (rows: { key: string; value: string }[]) => rows.map((row) => `    ${S(row.key)}: ${S(row.value)},`);

export function pythonSnippet(r: SnippetRequest): string {
  const lines = ["import requests", "", `url = ${S(r.url)}`];
  const args = [S(r.method), "url"];
  if (r.headers.length > 0) {
    lines.push("headers = {", ...dictLines(r.headers), "}");
    args.push("headers=headers");
  }
  if (hasFormBody(r)) {
    lines.push("payload = {", ...dictLines(r.formFields), "}");
    args.push("data=payload");
  } else if (hasBody(r)) {
    const literal = isJsonMode(r) ? pythonLiteral(r.bodyText) : null;
    lines.push(`payload = ${literal ?? S(r.bodyText)}`);
    args.push(literal === null ? "data=payload" : "json=payload");
  }
  lines.push("", `response = requests.request(${args.join(", ")})`, "print(response.status_code)", "print(response.text)");
  return lines.join("\n");
}
