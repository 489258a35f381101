import { describe, expect, it } from "vitest";
import { evalJsonPath, type JsonValue } from "./jsonPath";

const doc: JsonValue = { data: { items: [{ id: 1, token: "a" }, { id: 2 }], "0": "zero" }, token: "root" };

describe("evalJsonPath", () => {
  it.each([
    { expr: "$.data.items[0].id", matches: [1] },
    { expr: "$.data.items[-1].id", matches: [2] },
    { expr: "$.data.items[*].id", matches: [1, 2] },
    { expr: "data.items[5]", matches: [] },
    { expr: "$..token", matches: ["root", "a"] },
    { expr: "$.data[0]", matches: ["zero"] },
    { expr: "$['data']['items'][1]", matches: [{ id: 2 }] },
    { expr: "$.data.items.length", matches: [] },
  ])("$expr", ({ expr, matches }) => {
    const result = evalJsonPath(doc, expr);
    expect(result.ok).toBe(true);
    expect(result.matches).toEqual(matches);
  });

  it.each([
    ["$.data.", "Trailing dot in JSONPath"],
    ["$.data[", "Unclosed '[' in JSONPath"],
    ["$[*x]", "Expected ']' after '*'"],
    ["$['a", "Unclosed quote in JSONPath"],
    ["$['a' x]", "Expected ']' after quoted key"],
    ["$[abc]", "Invalid array index: abc"],
    ["$.a..", "Trailing dot in JSONPath"],
  ])("%s fails with %s", (expr, error) => {
    expect(evalJsonPath(doc, expr)).toEqual({ ok: false, matches: [], formatted: "", error });
  });

  it("formats none, one and several matches", () => {
    expect(evalJsonPath(doc, "$.nope").formatted).toBe("[]");
    expect(evalJsonPath(doc, "$.token").formatted).toBe('"root"');
    expect(evalJsonPath(doc, "$.data.items[*].id").formatted).toBe("[\n  1,\n  2\n]");
    expect(evalJsonPath(1, " ").formatted).toBe("1");
  });
});
