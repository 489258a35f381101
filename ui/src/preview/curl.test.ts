import { describe, expect, it } from "vitest";
import { STARTER_COLLECTION, STARTER_ENVIRONMENTS } from "../store/samples";
import type { HttpRequestSpec } from "../types";
import { previewExportCurl, previewParseCurl } from "./curl";

describe("preview cURL parser", () => {
  it("reads method, headers, bearer auth, query and JSON data", () => {
    const spec = previewParseCurl(
      `curl -X post 'https://api.example.com/v1/users?page=2&q=a%20b' \\\n  -H "Authorization: Bearer tok en" -H 'Accept: application/json' --data-raw '{"a":1}'`,
    );
    expect(spec).toMatchObject({
      name: "POST users",
      method: "POST",
      url: "https://api.example.com/v1/users",
      params: [
        { key: "page", value: "2", enabled: true },
        { key: "q", value: "a b", enabled: true },
      ],
      headers: [{ key: "Accept", value: "application/json", enabled: true }],
      auth: { type: "bearer", token: "tok en" },
      body: { mode: "json", content: '{"a":1}' },
      timeoutMs: 15000,
      followRedirects: true,
    });
    expect(spec.id).toMatch(/^req-\d+/);
  });

  it.each([
    { cmd: "curl http://h/x -d a=1 -d b=2", method: "POST", body: { mode: "raw", content: "a=1&b=2", content_type: "text/plain" } },
    { cmd: "curl -G http://h/x -d a=1", method: "GET", body: { mode: "none" } },
    { cmd: "curl http://h/x -H 'Content-Type: application/json' -d a", method: "POST", body: { mode: "json", content: "a" } },
    { cmd: "curl --url http://h/x -X PUT", method: "PUT", body: { mode: "none" } },
    { cmd: "CURL http://h/", method: "GET", body: { mode: "none" } },
  ])("$cmd", ({ cmd, method, body }) => {
    const spec = previewParseCurl(cmd);
    expect(spec.method).toBe(method);
    expect(spec.body).toEqual(body);
  });

  it.each([
    { cmd: "curl -u alice:pa:ss http://h", auth: { type: "basic", username: "alice", password: "pa:ss" } },
    { cmd: "curl -u alice http://h", auth: { type: "basic", username: "alice", password: "" } },
  ])("basic auth from $cmd", ({ cmd, auth }) => {
    expect(previewParseCurl(cmd).auth).toEqual(auth);
  });

  it("skips headers without a name and keeps unparsable URLs whole", () => {
    const spec = previewParseCurl("curl '{{baseUrl}}/a?x=1' -H ':bad' -H 'nocolon'");
    expect(spec.headers).toEqual([]);
    expect(spec.url).toBe("{{baseUrl}}/a?x=1");
    expect(spec.params).toEqual([]);
    expect(spec.name).toBe("GET a?x=1");
  });

  it.each([
    ["curl 'http://h", "Unclosed quote in cURL command"],
    ["   ", "Empty cURL command"],
    ["curl -X POST", "No URL found in cURL command"],
  ])("%s fails with %s", (cmd, message) => {
    expect(() => previewParseCurl(cmd)).toThrow(message);
  });
});

describe("preview cURL exporter", () => {
  const vars = STARTER_ENVIRONMENTS.profiles[0].variables;
  const base = STARTER_COLLECTION.requests[1];

  it("writes the interpolated request and masks secrets when asked", () => {
    const text = previewExportCurl(base, vars, true);
    expect(text).toBe(
      "curl -X POST 'http://127.0.0.1:9099/api/items' -H 'Content-Type: application/json' -H 'Authorization: Bearer ••••••••' --data-raw '{\n  \"name\": \"trevalis-probe\",\n  \"active\": true\n}'",
    );
    expect(previewExportCurl(base, vars, false)).toContain("Bearer kq-lab-sample-key");
  });

  it.each<{ change: Partial<HttpRequestSpec>; want: string }>([
    {
      change: { method: "GET", params: [{ key: "q", value: "it's", enabled: true }, { key: "off", value: "1", enabled: false }], headers: [], auth: { type: "basic", username: "u", password: "p" }, body: { mode: "none" } },
      want: "curl 'http://127.0.0.1:9099/api/items?q=it'\\''s' -u 'u:p'",
    },
    {
      change: { method: "GET", headers: [], auth: { type: "api_key", key: "X-Key", value: "k", in_location: "header" }, body: { mode: "form", fields: [{ key: "a", value: "1", enabled: true }, { key: "b", value: "2", enabled: true }] } },
      want: "curl 'http://127.0.0.1:9099/api/items' -H 'X-Key: k' -d 'a=1&b=2'",
    },
    {
      change: { method: "POST", headers: [], auth: { type: "none" }, body: { mode: "graphql", query: "{ me }", variables: "not json" } },
      want: `curl -X POST 'http://127.0.0.1:9099/api/items' --data-raw '{"query":"{ me }","variables":{}}'`,
    },
  ])("$want", ({ change, want }) => {
    expect(previewExportCurl({ ...base, ...change }, vars, false)).toBe(want);
  });
});

describe("previewExportCurl masking", () => {
  const base = STARTER_COLLECTION.requests[1];

  it("masks GraphQL texts before their JSON escapes", () => {
    const secrets = [
      { key: "a", value: "ab\\cd", secret: true, enabled: true },
      { key: "b", value: 'say"hi', secret: true, enabled: true },
    ];
    const body = { mode: "graphql", query: 'q(ab\\cd, say"hi)', variables: '{"t": "say\\"hi"}' } as const;
    const text = previewExportCurl({ ...base, method: "POST", headers: [], auth: { type: "none" }, body }, secrets, true);
    expect(text).toContain(`--data-raw '{"query":"q(••••••••, ••••••••)","variables":{"t":"••••••••"}}'`);
  });
});
