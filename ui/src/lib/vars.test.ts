import { describe, expect, it } from "vitest";
import type { EnvVariable, HttpRequestSpec } from "../types";
import { evalDynamicVar, interpolateRequestSpec, interpolateVars, maskSecretValues, previewResolvedUrl } from "./vars";

const v = (key: string, value: string, extra: Partial<EnvVariable> = {}): EnvVariable => ({
  key,
  value,
  secret: false,
  enabled: true,
  ...extra,
});

describe("interpolateVars", () => {
  it.each([
    { text: "{{ base }}/x", vars: [v("base", "abc")], want: "abc/x" },
    { text: "{{missing}}", vars: [], want: "{{missing}}" },
    { text: "{{ missing }}", vars: [], want: "{{ missing }}" },
    { text: "{{base}}", vars: [v("base", "abc", { enabled: false })], want: "{{base}}" },
    { text: "{{ }}", vars: [v("  ", "blank")], want: "{{ }}" },
    { text: "{{host}}", vars: [v("host", "one"), v(" host ", "two")], want: "two" },
    { text: "{{$nope}}", vars: [], want: "{{$nope}}" },
    { text: "{{$nope}}", vars: [v("$nope", "set")], want: "set" },
    { text: "{{a}}", vars: [v("a", "{{b}}"), v("b", "deep")], want: "{{b}}" },
    { text: "{{a}b}}", vars: [v("a}b", "x")], want: "{{a}b}}" },
    { text: "no braces", vars: [v("a", "x")], want: "no braces" },
    { text: "{{a", vars: [v("a", "x")], want: "{{a" },
  ])("$text", ({ text, vars, want }) => {
    expect(interpolateVars(text, vars)).toBe(want);
  });

  it("keeps secret references as written when asked", () => {
    const vars = [v("apiToken", "s3cret", { secret: true }), v("host", "h")];
    expect(interpolateVars("Bearer {{ apiToken }} @{{host}}", vars, { preserveSecretPlaceholders: true })).toBe(
      "Bearer {{apiToken}} @h",
    );
  });

  it("gives every dynamic reference its own value, also over a variable of that name", () => {
    const [a, b] = interpolateVars("{{$uuid}} {{ $uuid }}", [v("$uuid", "fixed")]).split(" ");
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(b).toMatch(/^[0-9a-f-]{36}$/);
    expect(a).not.toBe(b);
  });
});

describe("evalDynamicVar", () => {
  it.each([
    { name: "$guid", pattern: /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/ },
    { name: " $timestamp ", pattern: /^\d{10}$/ },
    { name: "$timestampMs", pattern: /^\d{13}$/ },
    { name: "$isoTimestamp", pattern: /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/ },
    { name: "$randomInt", pattern: /^\d{4,6}$/ },
    { name: "$randomString", pattern: /^[A-Za-z0-9]{12}$/ },
    { name: "$randomHex", pattern: /^[0-9a-f]{16}$/ },
    { name: "$randomEmail", pattern: /^user_[a-z0-9]{8}@korvesta\.test$/ },
  ])("$name", ({ name, pattern }) => {
    expect(evalDynamicVar(name)).toMatch(pattern);
  });

  it("knows no other names", () => {
    expect(evalDynamicVar("$UUID")).toBeUndefined();
    expect(evalDynamicVar("uuid")).toBeUndefined();
  });

  it("keeps $randomInt within 1000..999999", () => {
    for (let i = 0; i < 200; i += 1) {
      const n = Number(evalDynamicVar("$randomInt"));
      expect(n).toBeGreaterThanOrEqual(1000);
      expect(n).toBeLessThanOrEqual(999999);
    }
  });
});

describe("maskSecretValues", () => {
  const secret = (key: string, value: string, extra: Partial<EnvVariable> = {}) => v(key, value, { secret: true, ...extra });
  it.each([
    { text: "token=abc", vars: [secret("t", "abc")], mask: undefined, want: "token=••••••••" },
    { text: "token=abc", vars: [secret("t", "")], mask: undefined, want: "token=abc" },
    { text: "token=abc", vars: [secret("t", "abc", { enabled: false })], mask: undefined, want: "token=abc" },
    { text: "token=abc", vars: [v("t", "abc")], mask: undefined, want: "token=abc" },
    { text: "abc abc", vars: [secret("t", "abc")], mask: "<REDACTED>", want: "<REDACTED> <REDACTED>" },
    // A shorter secret inside a longer one must not leave the longer one's tail visible.
    { text: "abcd", vars: [secret("a", "abc"), secret("b", "abcd")], mask: undefined, want: "••••••••" },
  ])("$text with $vars", ({ text, vars, mask, want }) => {
    expect(maskSecretValues(text, vars, mask)).toBe(want);
  });
});

describe("previewResolvedUrl", () => {
  const param = (key: string, value: string, enabled = true) => ({ key, value, enabled });
  it.each([
    { url: "http://h/p?x=1", params: [param("q", "a b")], want: "http://h/p?x=1&q=a%20b" },
    { url: "{{base}}/p", params: [param("k", "{{base}}")], want: "http://h/p?k=http%3A%2F%2Fh" },
    { url: "http://h/p", params: [param("off", "1", false), param("  ", "blank")], want: "http://h/p" },
    { url: "http://h/p", params: [param("t", "{{tok}}")], want: "http://h/p?t=••••••••" },
    { url: "http://h/p", params: [param("s", "*'()!~-_.")], want: "http://h/p?s=*'()!~-_." },
    { url: "http://h/p", params: [param("z", "中")], want: "http://h/p?z=%E4%B8%AD" },
    { url: "http://h/p", params: [param("s", "a\uD800b😀")], want: "http://h/p?s=a%EF%BF%BDb%F0%9F%98%80" },
  ])("$url with $params", ({ url, params, want }) => {
    expect(previewResolvedUrl(url, params, [v("base", "http://h"), v("tok", "s3", { secret: true })])).toBe(want);
  });
});

describe("interpolateRequestSpec", () => {
  const base: HttpRequestSpec = {
    id: "r",
    name: "{{n}}",
    method: "{{n}}",
    url: "{{n}}/u",
    params: [{ key: "{{n}}", value: "{{n}}", enabled: false }],
    headers: [{ key: "h", value: "{{n}}", enabled: true }],
    auth: { type: "api_key", key: "{{n}}", value: "{{n}}", in_location: "query" },
    body: { mode: "raw", content: "{{n}}", content_type: "text/{{n}}" },
    assertions: [],
    extractors: [],
    timeoutMs: 15000,
    followRedirects: true,
  };

  it("fills every text field, disabled rows too, and leaves the rest alone", () => {
    const out = interpolateRequestSpec(base, [v("n", "X")]);
    expect(out).toEqual({
      ...base,
      url: "X/u",
      params: [{ key: "X", value: "X", enabled: false }],
      headers: [{ key: "h", value: "X", enabled: true }],
      auth: { type: "api_key", key: "X", value: "X", in_location: "query" },
      body: { mode: "raw", content: "X", content_type: "text/X" },
    });
    expect(base.url).toBe("{{n}}/u");
  });

  it.each([
    { body: { mode: "json", content: "{{n}}" }, want: { mode: "json", content: "X" } },
    { body: { mode: "form", fields: [{ key: "{{n}}", value: "{{n}}", enabled: true }] }, want: { mode: "form", fields: [{ key: "X", value: "X", enabled: true }] } },
    { body: { mode: "graphql", query: "{{n}}", variables: "{{n}}" }, want: { mode: "graphql", query: "X", variables: "X" } },
    { body: { mode: "none" }, want: { mode: "none" } },
  ] as const)("body $body.mode", ({ body, want }) => {
    expect(interpolateRequestSpec({ ...base, body: structuredClone(body) as never }, [v("n", "X")]).body).toEqual(want);
  });

  it.each([
    { auth: { type: "bearer", token: "{{n}}" }, want: { type: "bearer", token: "X" } },
    { auth: { type: "basic", username: "{{n}}", password: "{{n}}" }, want: { type: "basic", username: "X", password: "X" } },
    { auth: { type: "none" }, want: { type: "none" } },
  ] as const)("auth $auth.type", ({ auth, want }) => {
    expect(interpolateRequestSpec({ ...base, auth: structuredClone(auth) as never }, [v("n", "X")]).auth).toEqual(want);
  });
});
