import { encodeComponent } from "../vars";
import { hasBody, hasFormBody } from "./body";
import type { SnippetRequest } from "./normalize";
import { isBareWord, psEscape, psQuote, shellQuote } from "./quote";

// Characters curl would read as a URL pattern instead of sending them.
const CURL_GLOB = /[[\]{}]/;
// A line that would end a PowerShell here-string early.
const HERE_STRING_END = /(^|\n)['\u2018-\u201b]@/;

export function curlSnippet(r: SnippetRequest): string {
  const method = isBareWord(r.method) ? r.method : shellQuote(r.method);
  // A URL that starts like an option, or holds pattern characters, is passed so curl takes it literally.
  const urlWord = r.url.startsWith("-") ? `--url ${shellQuote(r.url)}` : shellQuote(r.url);
  const parts = [r.method === "GET" ? `curl ${urlWord}` : `curl -X ${method} ${urlWord}`];
  if (CURL_GLOB.test(r.url)) parts.push("--globoff");
  for (const h of r.headers) {
    if (r.basicCurlUser !== null && h.key.toLowerCase() === "authorization") continue;
    parts.push(`-H ${shellQuote(`${h.key}: ${h.value}`)}`);
  }
  if (r.basicCurlUser !== null) parts.push(`-u ${shellQuote(r.basicCurlUser)}`);
  if (hasFormBody(r)) {
    // curl sends the name part as written and reads a file after "name@": the name goes encoded.
    for (const f of r.formFields) parts.push(`--data-urlencode ${shellQuote(`${encodeComponent(f.key)}=${f.value}`)}`);
  } else if (hasBody(r)) {
    parts.push(`--data-raw ${shellQuote(r.bodyText)}`);
  }
  return parts.join(" \\\n  ");
}

const psRow = (key: string, value: string) => `  '${psEscape(key)}' = '${psEscape(value)}'`;

export function powershellSnippet(r: SnippetRequest): string {
  const lines: string[] = [];
  if (r.headers.length > 0) {
    lines.push("$headers = @{", ...r.headers.map((h) => psRow(h.key, h.value)), "}");
  }
  let bodySuffix = "";
  if (hasFormBody(r)) {
    lines.push("$body = @{", ...r.formFields.map((f) => psRow(f.key, f.value)), "}");
    bodySuffix = " -Body $body";
  } else if (hasBody(r)) {
    if (HERE_STRING_END.test(r.bodyText)) lines.push(`$body = ${psQuote(r.bodyText)}`);
    else lines.push("$body = @'", r.bodyText, "'@");
    bodySuffix = " -Body $body";
  }
  const method = isBareWord(r.method) ? r.method : psQuote(r.method);
  const headers = r.headers.length > 0 ? " -Headers $headers" : "";
  lines.push(`$response = Invoke-RestMethod -Uri ${psQuote(r.url)} -Method ${method}${headers}${bodySuffix}`);
  lines.push("$response | ConvertTo-Json -Depth 10");
  return lines.join("\n");
}
