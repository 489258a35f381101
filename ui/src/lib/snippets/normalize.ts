import type { EnvVariable, HttpRequestSpec, KeyValueItem } from "../../types";
import { reindentJson } from "../jsonText";
import { encodeComponent, interpolateRequestSpec, maskSecretValues, SNIPPET_MASK } from "../vars";

export interface SnippetRequest {
  method: string;
  url: string;
  headers: KeyValueItem[];
  basicCurlUser: string | null;
  bodyMode: "none" | "json" | "raw" | "form" | "graphql";
  bodyText: string;
  formFields: KeyValueItem[];
}

const SINGLE_REFERENCE = /^\{\{[^}]+\}\}$/;
const REFERENCE = /\{\{[^}]+\}\}/;
// The core skips header names that are not HTTP tokens and values with line breaks or NUL;
// every target here would fail on them or, in a shell, send more than one header.
const HEADER_NAME = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
const BAD_HEADER_VALUE = /[\r\n\0]/;

const usable = (rows: KeyValueItem[]) => rows.filter((r) => r.enabled && r.key.trim() !== "");
const isHeader = (h: KeyValueItem) => HEADER_NAME.test(h.key) && !BAD_HEADER_VALUE.test(h.value);

function base64Utf8(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

// With mask on every text is masked before any quoting, escaping or encoding touches it,
// so a secret cannot survive in an encoded form.
export function normalizeSnippetRequest(request: HttpRequestSpec, variables: EnvVariable[], mask: boolean): SnippetRequest {
  const r = interpolateRequestSpec(request, variables, { preserveSecretPlaceholders: mask });
  const m = (text: string) => (mask ? maskSecretValues(text, variables, SNIPPET_MASK) : text);
  const hasSecret = (text: string) => maskSecretValues(text, variables, SNIPPET_MASK) !== text;

  const query = usable(r.params).map((p) => ({ key: p.key.trim(), value: p.value }));
  if (r.auth.type === "api_key" && r.auth.in_location === "query" && r.auth.key.trim() !== "") {
    query.push({ key: r.auth.key.trim(), value: r.auth.value });
  }
  let url = m(r.url.trim());
  if (query.length > 0) {
    const pairs = query.map(({ key, value }) => {
      const written = mask && SINGLE_REFERENCE.test(value.trim()) ? value.trim() : encodeComponent(m(value));
      return `${encodeComponent(m(key))}=${written}`;
    });
    url += (url.includes("?") ? "&" : "?") + pairs.join("&");
  }

  const headers: KeyValueItem[] = usable(r.headers).map((h) => ({ key: m(h.key.trim()), value: m(h.value), enabled: true }));
  const addHeader = (key: string, value: string) => headers.push({ key, value: m(value), enabled: true });
  let basicCurlUser: string | null = null;
  const auth = r.auth;
  if (auth.type === "bearer" && auth.token.trim() !== "") addHeader("Authorization", `Bearer ${auth.token.trim()}`);
  if (auth.type === "basic") {
    basicCurlUser = m(auth.username) + ":" + maskSecretValues(auth.password, variables, SNIPPET_MASK);
    const hidden =
      mask &&
      (REFERENCE.test(auth.username) || REFERENCE.test(auth.password) || hasSecret(auth.password) || hasSecret(auth.username));
    headers.push({
      key: "Authorization",
      value: hidden ? `Basic ${SNIPPET_MASK}` : `Basic ${base64Utf8(`${auth.username}:${auth.password}`)}`,
      enabled: true,
    });
  }
  if (auth.type === "api_key" && auth.in_location === "header" && auth.key.trim() !== "") {
    addHeader(m(auth.key.trim()), auth.value);
  }

  const addContentType = (value: string) => {
    if (!headers.some((h) => h.key.toLowerCase() === "content-type")) addHeader("Content-Type", value);
  };
  let bodyText = "";
  let formFields: KeyValueItem[] = [];
  const body = r.body;
  if (body.mode === "json") {
    bodyText = m(body.content);
    addContentType("application/json");
  } else if (body.mode === "raw") {
    bodyText = m(body.content);
    addContentType(body.content_type.trim() || "text/plain");
  } else if (body.mode === "form") {
    formFields = usable(body.fields).map((f) => ({ key: m(f.key), value: m(f.value), enabled: true }));
    bodyText = formFields.map((f) => `${encodeComponent(f.key)}=${encodeComponent(f.value)}`).join("&");
    addContentType("application/x-www-form-urlencoded");
  } else if (body.mode === "graphql") {
    const variablesText = m(body.variables).trim() || "{}";
    // The texts inside are masked as read, not only as escaped in the variables text.
    const maskToken = (token: string) => {
      const text = JSON.parse(token) as string;
      const masked = m(text);
      return masked === text ? token : JSON.stringify(masked);
    };
    const compact = reindentJson(variablesText, { indent: null, string: maskToken, key: maskToken }) ?? "{}";
    bodyText = `{"query":${JSON.stringify(m(body.query))},"variables":${compact}}`;
    addContentType("application/json");
  }

  return {
    method: m(r.method.trim().toUpperCase() || "GET"),
    url,
    headers: headers.filter(isHeader),
    basicCurlUser,
    bodyMode: body.mode,
    bodyText,
    formFields,
  };
}
