import { describe, expect, it } from "vitest";
import type { AuthConfig, BodyConfig, EnvVariable, HttpRequestSpec } from "../../types";
import { encodeComponent, SNIPPET_MASK } from "../vars";
import { fixtureRequest, fixtureVars, GOLDEN_REQUESTS, SECRET_PASSWORD, SECRET_TOKEN } from "./fixtures";
import { generateSnippet, normalizeSnippetRequest, SNIPPET_TARGETS } from "./index";

const everyTarget = (request: HttpRequestSpec, mask: boolean, vars: EnvVariable[] = fixtureVars) =>
  SNIPPET_TARGETS.map((t) => ({ id: t.id, text: generateSnippet(request, vars, t.id, { maskSecrets: mask }) }));

describe("golden snippets", () => {
  it.each(GOLDEN_REQUESTS)("$name", async ({ name, mask, request }) => {
    const text = everyTarget(request, mask)
      .map(({ id, text }) => `==== ${id}\n${text}\n`)
      .join("\n");
    await expect(text).toMatchFileSnapshot(`golden/${name}.txt`);
  });
});

describe("normalizeSnippetRequest", () => {
  const norm = (patch: Partial<HttpRequestSpec>, mask = true) => normalizeSnippetRequest(fixtureRequest(patch), fixtureVars, mask);

  it.each([
    { mask: true, value: "{{apiToken}}", want: "?t={{apiToken}}" },
    { mask: true, value: " {{nobody}} ", want: "?t={{nobody}}" },
    { mask: false, value: "{{apiToken}}", want: `?t=${SECRET_TOKEN}` },
    { mask: false, value: "{{nobody}}", want: "?t=%7B%7Bnobody%7D%7D" },
    { mask: true, value: "x {{apiToken}}", want: "?t=x%20%7B%7BapiToken%7D%7D" },
  ])("param $value with mask $mask", ({ mask, value, want }) => {
    expect(norm({ url: "http://h/", params: [{ key: "t", value, enabled: true }] }, mask).url).toBe(`http://h/${want}`);
  });

  it("appends an api key in the query after the params, and one in the header as a header", () => {
    const params = [{ key: "a", value: "1", enabled: true }];
    expect(norm({ url: "http://h/", params, auth: { type: "api_key", key: " k ", value: "v", in_location: "query" } }).url).toBe(
      "http://h/?a=1&k=v",
    );
    expect(norm({ auth: { type: "api_key", key: " K ", value: "v", in_location: "header" } }).headers).toEqual([
      { key: "K", value: "v", enabled: true },
    ]);
  });

  it.each([
    { name: "json", body: { mode: "json", content: "{}" }, want: "application/json" },
    { name: "raw blank type", body: { mode: "raw", content: "x", content_type: " " }, want: "text/plain" },
    { name: "form", body: { mode: "form", fields: [] }, want: "application/x-www-form-urlencoded" },
    { name: "graphql", body: { mode: "graphql", query: "q", variables: "" }, want: "application/json" },
  ] satisfies { name: string; body: BodyConfig; want: string }[])("adds the content type of a $name body", ({ body, want }) => {
    expect(norm({ body }).headers).toEqual([{ key: "Content-Type", value: want, enabled: true }]);
  });

  it("keeps a user content type of any case", () => {
    const headers = [{ key: "CONTENT-type", value: "text/x", enabled: true }];
    expect(norm({ headers, body: { mode: "json", content: "{}" } }).headers).toEqual(headers);
  });

  it("reads unparsable GraphQL variables as an empty object and keeps numbers as written", () => {
    expect(norm({ body: { mode: "graphql", query: "q", variables: "{oops" } }).bodyText).toBe('{"query":"q","variables":{}}');
    expect(norm({ body: { mode: "graphql", query: "q", variables: '{"n": 1.50}' } }).bodyText).toBe(
      '{"query":"q","variables":{"n":1.50}}',
    );
  });

  it.each([
    { mask: true, auth: { username: "alice", password: "{{password}}" }, header: `Basic ${SNIPPET_MASK}` },
    { mask: true, auth: { username: "alice", password: SECRET_PASSWORD }, header: `Basic ${SNIPPET_MASK}` },
    { mask: true, auth: { username: "alice", password: "plain" }, header: `Basic ${btoa("alice:plain")}` },
    { mask: false, auth: { username: "alice", password: "{{password}}" }, header: `Basic ${btoa(`alice:${SECRET_PASSWORD}`)}` },
    { mask: false, auth: { username: "ü", password: "" }, header: "Basic w7w6" },
  ])("basic auth $auth.password with mask $mask", ({ mask, auth, header }) => {
    const r = norm({ auth: { type: "basic", ...auth } }, mask);
    expect(r.headers).toEqual([{ key: "Authorization", value: header, enabled: true }]);
    expect(r.basicCurlUser).not.toContain(SECRET_PASSWORD);
  });
});

describe("generateSnippet", () => {
  it("with mask on shows a secret bearer reference as written in every target and its value nowhere", () => {
    for (const { text } of everyTarget(fixtureRequest({ auth: { type: "bearer", token: "{{apiToken}}" } }), true)) {
      expect(text).toContain("Bearer {{apiToken}}");
      expect(text).not.toContain(SECRET_TOKEN);
    }
  });

  it("with mask on replaces a typed-in secret value", () => {
    for (const { text } of everyTarget(fixtureRequest({ auth: { type: "bearer", token: SECRET_TOKEN } }), true)) {
      expect(text).toContain(`Bearer ${SNIPPET_MASK}`);
    }
  });

  it("with mask off shows secrets except the password of curl's user part", () => {
    const request = fixtureRequest({
      headers: [{ key: "X-Token", value: "{{apiToken}}", enabled: true }],
      auth: { type: "basic", username: "alice", password: "{{password}}" },
    });
    for (const { id, text } of everyTarget(request, false)) {
      expect(text).toContain(SECRET_TOKEN);
      if (id === "curl") expect(text).toContain(`-u 'alice:${SNIPPET_MASK}'`);
    }
  });

  it.each([
    { where: "the query", body: { mode: "graphql", query: 'q(t: ab\\cd, u: say"hi)', variables: "" } },
    { where: "escaped variables", body: { mode: "graphql", query: "q", variables: '{"t": "ab\\\\cd", "say\\"hi": ["say\\"hi"]}' } },
  ] satisfies { where: string; body: BodyConfig }[])("with mask on hides GraphQL secrets with \\ and \" in $where in every target", ({ body }) => {
    const vars: EnvVariable[] = [
      { key: "a", value: "ab\\cd", secret: true, enabled: true },
      { key: "b", value: 'say"hi', secret: true, enabled: true },
    ];
    for (const { id, text } of everyTarget(fixtureRequest({ method: "POST", body }), true, vars)) {
      for (const secret of ["ab\\cd", 'say"hi']) {
        for (const form of secretForms(secret)) expect(text.includes(form), `${id} shows ${form}`).toBe(false);
      }
      expect(text, id).toContain(SNIPPET_MASK);
    }
  });

  it.each([
    { id: "curl", method: "GET", want: "curl 'http://h/a'" },
    { id: "curl", method: "DELETE", want: "curl -X DELETE 'http://h/a'" },
    { id: "curl", method: "A B", want: "curl -X 'A B' 'http://h/a'" },
    { id: "powershell", method: "$(x)", want: "-Method '$(X)'" },
    { id: "powershell", method: "GET", want: "-Method GET" },
  ] as const)("$id writes the method $method safely", ({ id, method, want }) => {
    expect(generateSnippet(fixtureRequest({ method, url: "http://h/a" }), [], id)).toContain(want);
  });

  it("quotes a single quote in curl's URL", () => {
    expect(generateSnippet(fixtureRequest({ url: "http://h/it's" }), [], "curl")).toBe("curl 'http://h/it'\\''s'");
  });

  it("doubles every kind of PowerShell single quote", () => {
    const out = generateSnippet(fixtureRequest({ url: "http://h/'‘’‚‛" }), [], "powershell");
    expect(out).toContain("-Uri 'http://h/''‘‘’’‚‚‛‛'");
  });

  it("writes a PowerShell body with a here-string end line as a quoted string", () => {
    const body = { mode: "raw", content: "a\n’@\nb", content_type: "" } as const;
    expect(generateSnippet(fixtureRequest({ method: "POST", body }), [], "powershell")).toContain("$body = 'a\n’’@\nb'");
  });
});

// Texts drawn from characters that quoting, escaping and encoding all change.
const NASTY = ["'", '"', "\\", " ", "&", "=", "%", "@", "{", "}", "\n", "\t", "é", "😀", "‘", "\u0001", "a", "Z", "9"];

function seeded(seed: number) {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    return s / 0x80000000;
  };
}

function secretForms(secret: string): string[] {
  const bytes = Array.from(new TextEncoder().encode(secret), (b) => String.fromCharCode(b)).join("");
  return [
    secret,
    JSON.stringify(secret).slice(1, -1),
    encodeComponent(secret),
    secret.replace(/'/g, "'\\''"),
    secret.replace(/['‘’‚‛]/g, (q) => q + q),
    btoa(bytes),
  ];
}

describe("masking property", () => {
  it("no secret value appears in any target in any form with masking on", () => {
    const random = seeded(7);
    const pick = () => NASTY[Math.floor(random() * NASTY.length)];
    for (let round = 0; round < 60; round += 1) {
      const secret = "zq" + Array.from({ length: 6 }, pick).join("");
      const vars: EnvVariable[] = [{ key: "s", value: secret, secret: true, enabled: true }];
      const places = ["{{s}}", secret, `x${secret}y`];
      const at = () => places[Math.floor(random() * places.length)];
      const bodies: BodyConfig[] = [
        { mode: "json", content: `{"k": "${at()}"}` },
        { mode: "raw", content: at(), content_type: "text/plain" },
        { mode: "form", fields: [{ key: at(), value: at(), enabled: true }] },
        { mode: "graphql", query: at(), variables: `{"v": "${at()}"}` },
      ];
      const auths: AuthConfig[] = [
        { type: "bearer", token: at() },
        { type: "basic", username: at(), password: at() },
        { type: "api_key", key: "k", value: at(), in_location: round % 2 ? "query" : "header" },
      ];
      const request = fixtureRequest({
        method: "POST",
        url: `http://h/${at()}`,
        params: [{ key: at(), value: at(), enabled: true }],
        headers: [{ key: "X-A", value: at(), enabled: true }],
        auth: auths[round % auths.length],
        body: bodies[round % bodies.length],
      });
      for (const { id, text } of everyTarget(request, true, vars)) {
        for (const form of secretForms(secret)) {
          expect(text.includes(form), `${id} shows ${JSON.stringify(form)} of ${JSON.stringify(secret)}`).toBe(false);
        }
      }
    }
  });
});
