import type { EnvVariable, HttpRequestSpec } from "../../types";

export const SECRET_TOKEN = "kq-lab-sample-key";
export const SECRET_PASSWORD = "pa'ss w0rd";

export const fixtureVars: EnvVariable[] = [
  { key: "baseUrl", value: "http://127.0.0.1:9099", secret: false, enabled: true },
  { key: "apiToken", value: SECRET_TOKEN, secret: true, enabled: true },
  { key: "password", value: SECRET_PASSWORD, secret: true, enabled: true },
];

export function fixtureRequest(patch: Partial<HttpRequestSpec>): HttpRequestSpec {
  return {
    id: "req-1",
    name: "Fixture",
    method: "GET",
    url: "{{baseUrl}}/api/health",
    params: [],
    headers: [],
    auth: { type: "none" },
    body: { mode: "none" },
    assertions: [],
    extractors: [],
    timeoutMs: 15000,
    followRedirects: true,
    ...patch,
  };
}

// Requests whose eight outputs are kept as golden files, with the mask flag each is shown with.
export const GOLDEN_REQUESTS: { name: string; mask: boolean; request: HttpRequestSpec }[] = [
  { name: "plain-get", mask: true, request: fixtureRequest({}) },
  {
    name: "json-bearer",
    mask: true,
    request: fixtureRequest({
      method: "post",
      url: "{{baseUrl}}/api/items?x=1",
      params: [
        { key: " q ", value: "a b&c", enabled: true },
        { key: "off", value: "1", enabled: false },
        { key: "  ", value: "blank", enabled: true },
      ],
      headers: [{ key: "Accept", value: "application/json", enabled: true }],
      auth: { type: "bearer", token: " {{apiToken}} " },
      body: { mode: "json", content: '{\n  "name": "probe",\n  "active": true,\n  "n": 12345678901234567890,\n  "none": null\n}' },
    }),
  },
  {
    name: "form-basic",
    mask: true,
    request: fixtureRequest({
      method: "PUT",
      url: "{{baseUrl}}/login",
      auth: { type: "basic", username: "alice", password: "{{password}}" },
      body: {
        mode: "form",
        fields: [
          { key: "user name", value: "a&b=c", enabled: true },
          { key: "mail@host", value: "x", enabled: true },
          { key: "skip", value: "1", enabled: false },
        ],
      },
    }),
  },
  {
    name: "raw-apikey-query",
    mask: false,
    request: fixtureRequest({
      method: "PATCH",
      url: "{{baseUrl}}/it's",
      params: [{ key: "page", value: "2", enabled: true }],
      auth: { type: "api_key", key: " api_key ", value: "k v", in_location: "query" },
      body: { mode: "raw", content: "line one\nit's line two", content_type: " text/csv " },
    }),
  },
  {
    name: "graphql-apikey-header",
    mask: true,
    request: fixtureRequest({
      method: "POST",
      url: "{{baseUrl}}/graphql",
      headers: [{ key: "content-type", value: "application/graphql+json", enabled: true }],
      auth: { type: "api_key", key: "X-API-Key", value: "{{apiToken}}", in_location: "header" },
      body: { mode: "graphql", query: "query { me { id } }", variables: '{"id": 10000000000000001, "flag": false}' },
    }),
  },
  {
    name: "hostile-texts",
    mask: false,
    request: fixtureRequest({
      method: "m;rm -rf",
      url: "http://127.0.0.1:9/p",
      headers: [
        { key: "X-Quote", value: `it's "q" \\ ‘smart’ \u202e`, enabled: true },
        { key: "Bad Name", value: "dropped", enabled: true },
        { key: "X-Split", value: "a\r\nInjected: 1", enabled: true },
      ],
      body: {
        mode: "json",
        content: `{"__proto__": {"x": 1}, "s": "tab\\t\\u0001 \\/ \\ud800 é\\u00e9", "b": [true, false, null], "big": 1e400}\n`,
      },
    }),
  },
  {
    name: "hostile-heredoc",
    mask: false,
    request: fixtureRequest({
      method: "POST",
      url: "-o/tmp/x {a,b}",
      body: { mode: "raw", content: "first\n'@\nInvoke-Evil\n", content_type: "" },
    }),
  },
];
