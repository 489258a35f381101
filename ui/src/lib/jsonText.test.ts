import { describe, expect, it } from "vitest";
import { createJsonLayout, MAX_JSON_DEPTH, reindentJson } from "./jsonText";

const twoSpaces = (text: string) => reindentJson(text, { indent: "  " });

describe("reindentJson", () => {
  it.each([
    '{"a":[1,{"b":null}],"c":{},"d":[],"e":"x"}',
    "[]",
    "{}",
    '"just text"',
    "-0.5",
    "[[[]],[{}],true,false]",
    ' { "spaced" :\t[ 1 ,\r\n 2 ] } ',
  ])("lays out %s as the standard two-space form", (text) => {
    expect(twoSpaces(text)).toBe(JSON.stringify(JSON.parse(text), null, 2));
  });

  it("keeps numbers, escapes and repeated keys as written", () => {
    expect(twoSpaces('{"id":12345678901234567890,"f":1.10,"e":1E3,"id":2,"s":"\\u00e9\\/"}')).toBe(
      '{\n  "id": 12345678901234567890,\n  "f": 1.10,\n  "e": 1E3,\n  "id": 2,\n  "s": "\\u00e9\\/"\n}',
    );
  });

  it.each([
    "",
    "{",
    "[1,]",
    '{"a" 1}',
    '{"a":1,}',
    "{1:2}",
    "01",
    "1.",
    "-",
    "+1",
    "tru",
    "[1] [2]",
    '"tab\there"',
    '"bad \\x escape"',
    '"\\u12g4"',
    '"open',
    "NaN",
    "[1}",
  ])("rejects %j", (text) => {
    expect(twoSpaces(text)).toBeNull();
  });

  it("writes the compact form", () => {
    expect(reindentJson(' { "a" : [ 1 , {} ] , "b" : "x y" } ', { indent: null })).toBe('{"a":[1,{}],"b":"x y"}');
  });

  it("applies the style's writers to strings, keys and literals", () => {
    const out = reindentJson('{"k":[true,null,"v"]}', {
      indent: "    ",
      key: (k) => `K${k}`,
      string: (s) => `S${s}`,
      literal: (w) => w.toUpperCase(),
    });
    expect(out).toBe('{\n    K"k": [\n        TRUE,\n        NULL,\n        S"v"\n    ]\n}');
  });

  it("lays out nesting up to its depth limit and no deeper", () => {
    const nested = (depth: number) => "[".repeat(depth) + "1" + "]".repeat(depth);
    expect(twoSpaces(nested(MAX_JSON_DEPTH))?.split("\n")).toHaveLength(2 * MAX_JSON_DEPTH + 1);
    expect(twoSpaces(nested(MAX_JSON_DEPTH + 1))).toBeNull();
  });
});

describe("createJsonLayout", () => {
  it.each(['{"a":[1,{"b":null}],"c":"x"}', "[1, 2"])("laid out one value at a time gives the same as at once: %s", (text) => {
    const layout = createJsonLayout(text, { indent: "  " });
    let out = "";
    let result;
    let pauses = 0;
    while ((result = layout.run((p) => ((out += p), true), 1)) === "paused") pauses += 1;
    expect(pauses).toBeGreaterThan(1);
    expect(result === "done" ? out : null).toBe(reindentJson(text, { indent: "  " }));
  });
});
