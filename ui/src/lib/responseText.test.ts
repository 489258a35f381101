import { describe, expect, it } from "vitest";
import { filterLines, guardLargeText, guardShownText, LARGE_TEXT_LIMIT, prettyJson } from "./responseText";

describe("prettyJson", () => {
  it.each([
    { body: "", formatted: "", isJson: false },
    { body: "  \n ", formatted: "", isJson: false },
    { body: "plain text ", formatted: "plain text ", isJson: false },
    { body: '{"a":1', formatted: '{"a":1', isJson: false },
    { body: ' {"a":[1]}\n', formatted: '{\n  "a": [\n    1\n  ]\n}', isJson: true },
  ])("$body", ({ body, formatted, isJson }) => {
    const result = prettyJson(body);
    expect(result.formatted).toBe(formatted);
    expect(result.isJson).toBe(isJson);
  });

  it("parses on demand, keeping the last of repeated keys", () => {
    expect(prettyJson('{"a":1,"a":2}').parsed).toEqual({ a: 2 });
    expect(prettyJson("nope").parsed).toBeNull();
  });
});

describe("guardLargeText", () => {
  it.each([
    { length: LARGE_TEXT_LIMIT, truncated: false },
    { length: LARGE_TEXT_LIMIT + 1, truncated: true },
  ])("$length characters", ({ length, truncated }) => {
    const guarded = guardLargeText("x".repeat(length));
    expect(guarded).toMatchObject({ truncated, totalChars: length });
    expect(guarded.text).toHaveLength(Math.min(length, LARGE_TEXT_LIMIT));
  });

  it("counts UTF-16 code units", () => {
    expect(guardLargeText("😀😀", 3)).toEqual({ text: "😀\ud83d", truncated: true, totalChars: 4 });
  });
});

describe("filterLines", () => {
  it.each([
    { query: "", want: "a Error\nb\nc error" },
    { query: "  ", want: "a Error\nb\nc error" },
    { query: " ERROR ", want: "a Error\nc error" },
    { query: "zzz", want: "" },
  ])("query $query", ({ query, want }) => {
    expect(filterLines("a Error\nb\nc error", query)).toBe(want);
  });
});

describe("prettyJson's lazy text", () => {
  it("tells the layout's length and start before building it", () => {
    const body = prettyJson('{"a":[1,2,{"b":"c"}],"d":true}');
    const whole = '{\n  "a": [\n    1,\n    2,\n    {\n      "b": "c"\n    }\n  ],\n  "d": true\n}';
    expect(body.text.length).toBe(whole.length);
    for (const count of [0, 1, 7, 20, whole.length, whole.length + 5]) expect(body.text.head(count)).toBe(whole.slice(0, count));
    expect(body.formatted).toBe(whole);
    expect(guardShownText(body.text, 10)).toEqual({ text: whole.slice(0, 10), truncated: true, totalChars: whole.length });
  });
});
