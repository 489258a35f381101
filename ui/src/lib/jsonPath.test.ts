import { describe, expect, it } from "vitest";
import { evalJsonPath, prettySteps, tokenizeJsonPath, type JsonValue } from "./jsonPath";
import { drain } from "./slices";

const doc: JsonValue = {
  data: { items: [{ id: 1, token: "a" }, { id: 2 }], "0": "zero" },
  token: { token: "inner" },
};

describe("tokenizeJsonPath", () => {
  it.each([
    { expr: "", tokens: [] },
    { expr: " $ ", tokens: [] },
    { expr: "$.a.b", tokens: [{ kind: "key", key: "a" }, { kind: "key", key: "b" }] },
    { expr: "$x", tokens: [{ kind: "key", key: "x" }] },
    { expr: "0.a", tokens: [{ kind: "index", index: 0 }, { kind: "key", key: "a" }] },
    { expr: "$.a.-2", tokens: [{ kind: "key", key: "a" }, { kind: "index", index: -2 }] },
    { expr: "$.a[ -1 ]", tokens: [{ kind: "key", key: "a" }, { kind: "index", index: -1 }] },
    { expr: "$[*]", tokens: [{ kind: "wildcard" }] },
    { expr: "$[ * ]", tokens: [{ kind: "wildcard" }] },
    { expr: "$.*", tokens: [{ kind: "wildcard" }] },
    { expr: "$..*", tokens: [{ kind: "wildcard" }] },
    { expr: "$..token", tokens: [{ kind: "recursive", key: "token" }] },
    { expr: "$..['a.b']", tokens: [{ kind: "recursive", key: "a.b" }] },
    { expr: "$..[0]", tokens: [{ kind: "index", index: 0 }] },
    { expr: `$["q\\"x"]['y']`, tokens: [{ kind: "key", key: 'q"x' }, { kind: "key", key: "y" }] },
  ])("$expr", ({ expr, tokens }) => {
    expect(tokenizeJsonPath(expr)).toEqual(tokens);
  });

  it.each([
    ["$.a.", "Trailing dot in JSONPath"],
    ["$.a..", "Trailing dot in JSONPath"],
    ["$...a", "Empty segment in JSONPath"],
    ["$.a[", "Unclosed '[' in JSONPath"],
    ["$.a[ ", "Unclosed '[' in JSONPath"],
    ["$.a[12", "Unclosed '[' in JSONPath"],
    ["$[*x]", "Expected ']' after '*'"],
    ["$['a", "Unclosed quote in JSONPath"],
    ['$["a\\"]', "Unclosed quote in JSONPath"],
    ["$['a' x]", "Expected ']' after quoted key"],
    ["$.a[x]", "Invalid array index: x"],
    ["$.a[ 1.5 ]", "Invalid array index: 1.5"],
  ])("%s fails with %s", (expr, error) => {
    expect(() => tokenizeJsonPath(expr)).toThrow(error);
    expect(evalJsonPath(doc, expr)).toEqual({ ok: false, matches: [], formatted: "", error });
  });
});

describe("evalJsonPath", () => {
  it.each([
    { expr: "$.data.items[0].id", matches: [1] },
    { expr: "$.data.items[-1].id", matches: [2] },
    { expr: "$.data.items[-3]", matches: [] },
    { expr: "$.data.items[*].id", matches: [1, 2] },
    { expr: "data.items[5]", matches: [] },
    { expr: "$..token", matches: [{ token: "inner" }, "a", "inner"] },
    { expr: "$.data[0]", matches: ["zero"] },
    { expr: "$['data']['items'][1]", matches: [{ id: 2 }] },
    { expr: "$.data.items.length", matches: [] },
    { expr: "$.data.items[0].id.x", matches: [] },
    { expr: "$..*", matches: [(doc as { data: JsonValue }).data, { token: "inner" }] },
  ])("$expr", ({ expr, matches }) => {
    const result = evalJsonPath(doc, expr);
    expect(result.ok).toBe(true);
    expect(result.matches).toEqual(matches);
  });

  it("formats none, one and several matches", () => {
    expect(evalJsonPath(doc, "$.nope").formatted).toBe("[]");
    expect(evalJsonPath(doc, "$.token.token").formatted).toBe('"inner"');
    expect(evalJsonPath(doc, "$.data.items[*].id").formatted).toBe("[\n  1,\n  2\n]");
    expect(evalJsonPath(1, " ")).toEqual({ ok: true, matches: [1], formatted: "1" });
  });
});

describe("prettySteps", () => {
  it.each([
    [doc],
    [[]],
    [{}],
    [[1, [2, [3, {}]], { a: [], b: { c: null } }]],
    ["x\n\u0001"],
    [-0],
    [Array.from({ length: 200000 }, (_, i) => i)],
  ])("writes %# as JSON.stringify with two spaces", (value) => {
    expect(drain(prettySteps(value as JsonValue))).toBe(JSON.stringify(value, null, 2));
  });

  it("takes a wildcard over an array longer than the call stack", () => {
    const long = Array.from({ length: 300000 }, (_, i) => i);
    expect(evalJsonPath({ long }, "$.long[*]").matches).toHaveLength(300000);
  });
});
