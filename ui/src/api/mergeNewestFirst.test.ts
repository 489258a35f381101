import { describe, expect, it } from "vitest";
import { mergeNewestFirst } from "./mergeNewestFirst";

describe("mergeNewestFirst", () => {
  it.each([
    { current: ["x", "y"], incoming: ["a", "b", "c"], limit: 4, want: ["c", "b", "a", "x"] },
    { current: ["x", "y"], incoming: ["a", "b", "c"], limit: 2, want: ["c", "b"] },
    { current: ["x", "y"], incoming: ["a", "b", "c"], limit: 3, want: ["c", "b", "a"] },
    { current: ["x", "y"], incoming: [], limit: 1, want: ["x", "y"] },
    { current: ["x", "y"], incoming: [], limit: 10, want: ["x", "y"] },
    { current: ["x", "y"], incoming: ["a"], limit: 0, want: [] },
    { current: ["x", "y"], incoming: ["a"], limit: -1, want: [] },
    { current: [], incoming: ["a", "b"], limit: 5, want: ["b", "a"] },
  ])("$incoming into $current with limit $limit", ({ current, incoming, limit, want }) => {
    expect(mergeNewestFirst(current, incoming, limit)).toEqual(want);
  });

  it("leaves its inputs untouched", () => {
    const current = ["x"];
    const incoming = ["a", "b"];
    mergeNewestFirst(current, incoming, 3);
    expect(current).toEqual(["x"]);
    expect(incoming).toEqual(["a", "b"]);
  });
});
