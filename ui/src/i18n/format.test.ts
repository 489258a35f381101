import { describe, expect, it } from "vitest";
import { formatParts, formatText } from "./format";

describe("formatText", () => {
  it.each([
    ["Saved {file}", { file: "a.yaml" }, "Saved a.yaml"],
    ["{count} of {count}", { count: 2 }, "2 of 2"],
    ["{label}：{value}", { label: "目标", value: "GET /" }, "目标：GET /"],
    ["keeps {{secret_var}} and {{name}}", { name: "x", secret_var: "y" }, "keeps {{secret_var}} and {{name}}"],
    ["{missing} stays", {}, "{missing} stays"],
    ["value holding {file}", { file: "{other}", other: "no" }, "value holding {other}"],
  ])("%j with %j is %j", (template, values, text) => {
    expect(formatText(template, values)).toBe(text);
  });

  it("hands values through as they are, between the literal pieces", () => {
    const node = { node: true };
    expect(formatParts("Failed: {error}.", { error: node })).toEqual(["Failed: ", node, "."]);
  });
});
