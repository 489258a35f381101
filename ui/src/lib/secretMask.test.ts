import { describe, expect, it } from "vitest";
import type { EnvVariable, HttpRequestSpec } from "../types";
import { newRequestSpec } from "./factory";
import { SecretMask } from "./secretMask";
import { generateSnippet, SNIPPET_TARGETS } from "./snippets";
import { maskSecretValues, SNIPPET_MASK } from "./vars";

const SECRET = 'p@ss w"rd\\&=/+é';
const basicOf = (credentials: string) => `Basic ${btoa(String.fromCharCode(...new TextEncoder().encode(credentials)))}`;
const BASIC_DIGITS = basicOf(`alice:${SECRET}`).slice(6);
const secretVar: EnvVariable = { key: "pw", value: SECRET, secret: true, enabled: true };

// Every spelling in which a secret reaches a request or a snippet.
const SPELLINGS = [
  { what: "as written", text: SECRET },
  { what: "JSON-escaped", text: 'p@ss w\\"rd\\\\&=/+é' },
  { what: "JSON-escaped, ASCII only", text: 'p@ss w\\"rd\\\\&=/+\\u00e9' },
  { what: "JSON-escaped, upper-case hex and an escaped solidus", text: 'p@ss w\\"rd\\\\&=\\/+\\u00E9' },
  { what: "percent-encoded, upper-case hex, space as %20", text: "p%40ss%20w%22rd%5C%26%3D%2F%2B%C3%A9" },
  { what: "percent-encoded, lower-case hex, space as +", text: "p%40ss+w%22rd%5c%26%3d%2f%2b%c3%a9" },
  { what: "percent-encoded where a URL query must be", text: "p@ss%20w%22rd\\&=/+%C3%A9" },
  { what: "in an http URL's path, the backslash as a slash", text: "p@ss%20w%22rd/&=/+%C3%A9" },
  { what: "inside a Basic credential", text: basicOf(`alice:${SECRET}`) },
];

// JSON and URL writers leave "p@ss" or "p%40ss" of every spelling; Base64 digits stay as they are.
const showsSecret = (text: string) => /p@ss|p%40ss/.test(text) || text.includes(BASIC_DIGITS);

describe("SecretMask", () => {
  it.each(SPELLINGS)("finds the secret $what", ({ text }) => {
    expect(maskSecretValues(`a ${text} b`, [secretVar], "***")).toBe("a *** b");
    expect(maskSecretValues(`{"pw":"${text}"}`, [secretVar], "***")).toBe('{"pw":"***"}');
    expect(maskSecretValues(text, [{ ...secretVar, enabled: false }], "***")).toBe(text);
  });

  it.each([
    { text: "visible", want: "visible" },
    { text: 'p@ss w"rd\\&=/+', want: 'p@ss w"rd\\&=/+' },
    { text: 'p@ss w\\"rd\\&=/+\\u00e9', want: 'p@ss w\\"rd\\&=/+\\u00e9' },
    { text: basicOf("alice:other"), want: basicOf("alice:other") },
    { text: `x${basicOf(`alice:${SECRET}`)}`, want: `x${basicOf(`alice:${SECRET}`)}` },
    { text: `basic\t${basicOf(`${SECRET}:x`).slice(6)}, next`, want: "*, next" },
    { text: `/Basic%20${BASIC_DIGITS}?q`, want: "/*?q" },
    { text: "a\\ud83d\\uDE00b a😀b", want: "* *" },
  ])("$text", ({ text, want }) => {
    expect(new SecretMask([SECRET, "a😀b"], "*").apply(text)).toBe(want);
  });
});

function requestWith(spelling: string): HttpRequestSpec {
  return {
    ...newRequestSpec("Login"),
    method: "POST",
    url: `http://h/login/${spelling}?pw=${spelling}`,
    params: [{ key: "pw", value: spelling, enabled: true }],
    headers: [{ key: "X-Note", value: spelling, enabled: true }],
    body: { mode: "json", content: `{"pw":"${spelling}"}` },
  };
}

describe("masked snippets", () => {
  it.each(SPELLINGS)("show no secret $what", ({ text }) => {
    const raw: HttpRequestSpec = { ...requestWith(text), body: { mode: "raw", content: text, content_type: "" } };
    for (const request of [requestWith(text), raw]) {
      for (const target of SNIPPET_TARGETS) {
        const snippet = generateSnippet(request, [secretVar], target.id);
        expect(showsSecret(snippet), `${target.id}:\n${snippet}`).toBe(false);
        expect(snippet).toContain(SNIPPET_MASK);
      }
    }
  });
});
