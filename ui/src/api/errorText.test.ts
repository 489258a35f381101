import { describe, expect, it } from "vitest";
import { errorText } from "./errorText";

describe("errorText", () => {
  it.each([
    { failure: { code: "INVALID_URL", message: "Invalid URL: relative URL without a base" }, want: "Invalid URL: relative URL without a base" },
    { failure: "Command nope not found", want: "Command nope not found" },
    { failure: 5, want: "5" },
    { failure: new Error("Unclosed quote in cURL command"), want: "Unclosed quote in cURL command" },
    { failure: { code: "IO_ERROR" }, want: "[object Object]" },
    { failure: { message: 7 }, want: "[object Object]" },
    { failure: null, want: "null" },
    { failure: undefined, want: "undefined" },
  ])("$failure gives $want", ({ failure, want }) => {
    expect(errorText(failure)).toBe(want);
  });
});
