import { timeId } from "../lib/random";
import { interpolateRequestSpec, maskSecretValues } from "../lib/vars";
import type { AuthConfig, BodyConfig, EnvVariable, HttpRequestSpec, KeyValueItem } from "../types";

function splitWords(command: string): string[] {
  const text = command.replace(/\\\r?\n/g, " ");
  const words: string[] = [];
  let word = "";
  let inWord = false;
  let quote: "'" | '"' | null = null;
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i];
    if (quote === "'") {
      if (ch === "'") quote = null;
      else word += ch;
    } else if (quote === '"') {
      if (ch === "\\" && i + 1 < text.length) word += text[++i];
      else if (ch === '"') quote = null;
      else word += ch;
    } else if (ch === "'" || ch === '"') {
      quote = ch;
      inWord = true;
    } else if (ch === "\\" && i + 1 < text.length) {
      word += text[++i];
      inWord = true;
    } else if (/\s/.test(ch)) {
      if (inWord) words.push(word);
      word = "";
      inWord = false;
    } else {
      word += ch;
      inWord = true;
    }
  }
  if (quote) throw new Error("Unclosed quote in cURL command");
  if (inWord) words.push(word);
  return words;
}

function splitAtColon(text: string): [string, string] | null {
  const colon = text.indexOf(":");
  if (colon <= 0) return null;
  return [text.slice(0, colon).trim(), text.slice(colon + 1).trim()];
}

function takeQuery(url: string): [string, KeyValueItem[]] {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return [url, []];
  }
  const params = Array.from(parsed.searchParams, ([key, value]) => ({ key, value, enabled: true }));
  const q = url.indexOf("?");
  if (q < 0) return [url, params];
  const hash = url.indexOf("#", q);
  return [url.slice(0, q) + (hash >= 0 ? url.slice(hash) : ""), params];
}

const DATA_FLAGS = new Set(["-d", "--data", "--data-raw", "--data-binary"]);

export function previewParseCurl(command: string): HttpRequestSpec {
  const words = splitWords(command);
  if (words.length === 0) throw new Error("Empty cURL command");
  if (words[0].toLowerCase() === "curl") words.shift();
  let method: string | null = null;
  let forceGet = false;
  let url: string | null = null;
  let auth: AuthConfig = { type: "none" };
  const headers: KeyValueItem[] = [];
  const data: string[] = [];
  for (let i = 0; i < words.length; i += 1) {
    const word = words[i];
    const next = () => words[++i] ?? "";
    if (word === "-X" || word === "--request") method = next().toUpperCase();
    else if (word === "-H" || word === "--header") {
      const pair = splitAtColon(next());
      if (!pair) continue;
      const [name, value] = pair;
      if (name.toLowerCase() === "authorization" && value.toLowerCase().startsWith("bearer ")) {
        auth = { type: "bearer", token: value.slice("bearer ".length).trim() };
      } else headers.push({ key: name, value, enabled: true });
    } else if (DATA_FLAGS.has(word)) data.push(next());
    else if (word === "-u" || word === "--user") {
      const user = next();
      const colon = user.indexOf(":");
      auth =
        colon < 0
          ? { type: "basic", username: user, password: "" }
          : { type: "basic", username: user.slice(0, colon), password: user.slice(colon + 1) };
    } else if (word === "-G" || word === "--get") forceGet = true;
    else if (word === "--url") url = next();
    else if (!word.startsWith("-") && url === null) url = word;
  }
  if (url === null) throw new Error("No URL found in cURL command");
  const [bareUrl, params] = takeQuery(url);
  const finalMethod = forceGet ? "GET" : (method ?? (data.length > 0 ? "POST" : "GET"));
  const payload = forceGet ? [] : data;
  let body: BodyConfig = { mode: "none" };
  if (payload.length > 0) {
    const content = payload.join("&");
    const jsonType = headers.some((h) => h.key.toLowerCase() === "content-type" && h.value.toLowerCase().includes("json"));
    body = /^\s*[{[]/.test(content) || jsonType ? { mode: "json", content } : { mode: "raw", content, content_type: "text/plain" };
  }
  const lastPiece = bareUrl.split("/").pop() ?? "";
  return {
    id: timeId("req-"),
    name: `${finalMethod} ${lastPiece || "Imported"}`,
    method: finalMethod,
    url: bareUrl,
    params,
    headers,
    auth,
    body,
    assertions: [],
    extractors: [],
    timeoutMs: 15000,
    followRedirects: true,
  };
}

const shellQuote = (text: string) => `'${text.replace(/'/g, "'\\''")}'`;
const activeRows = (rows: KeyValueItem[]) => rows.filter((r) => r.enabled && r.key.trim() !== "");

function maskJsonTexts(value: unknown, m: (text: string) => string): unknown {
  if (typeof value === "string") return m(value);
  if (Array.isArray(value)) return value.map((item) => maskJsonTexts(item, m));
  if (value !== null && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [m(key), maskJsonTexts(item, m)]));
  }
  return value;
}

export function previewExportCurl(request: HttpRequestSpec, variables: EnvVariable[], maskSecrets: boolean): string {
  const r = interpolateRequestSpec(request, variables);
  const words = ["curl"];
  if (r.method !== "GET") words.push(`-X ${r.method}`);
  const query = activeRows(r.params).map((p) => `${p.key.trim()}=${p.value}`);
  if (r.auth.type === "api_key" && r.auth.in_location === "query" && r.auth.key.trim() !== "") {
    query.push(`${r.auth.key.trim()}=${r.auth.value}`);
  }
  const url = query.length > 0 ? r.url + (r.url.includes("?") ? "&" : "?") + query.join("&") : r.url;
  words.push(shellQuote(url));
  const header = (name: string, value: string) => words.push("-H", shellQuote(`${name}: ${value}`));
  for (const h of activeRows(r.headers)) header(h.key.trim(), h.value);
  if (r.auth.type === "bearer") header("Authorization", `Bearer ${r.auth.token}`);
  if (r.auth.type === "basic") words.push("-u", shellQuote(`${r.auth.username}:${r.auth.password}`));
  if (r.auth.type === "api_key" && r.auth.in_location !== "query" && r.auth.key.trim() !== "") {
    header(r.auth.key.trim(), r.auth.value);
  }
  if (r.body.mode === "json" || r.body.mode === "raw") words.push("--data-raw", shellQuote(r.body.content));
  if (r.body.mode === "form") {
    const fields = r.body.fields.filter((f) => f.enabled && f.key.trim() !== "").map((f) => `${f.key}=${f.value}`);
    if (fields.length > 0) words.push("-d", shellQuote(fields.join("&")));
  }
  if (r.body.mode === "graphql") {
    let graphVariables: unknown = {};
    try {
      graphVariables = r.body.variables.trim() === "" ? {} : JSON.parse(r.body.variables);
    } catch {
      graphVariables = {};
    }
    // Masked before JSON escapes them, as the core does.
    const m = (text: string) => (maskSecrets ? maskSecretValues(text, variables) : text);
    const payload = { query: m(r.body.query), variables: maskJsonTexts(graphVariables, m) };
    words.push("--data-raw", shellQuote(JSON.stringify(payload)));
  }
  const text = words.join(" ");
  return maskSecrets ? maskSecretValues(text, variables) : text;
}
