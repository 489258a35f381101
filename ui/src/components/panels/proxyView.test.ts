import { describe, expect, it } from "vitest";
import type { ProxyTrafficEntry } from "../../types";
import { filterProxyEntries, proxyPortFromField, selectedProxyEntry } from "./proxyView";

const entry = (id: string, method: string, url: string, status: number) =>
  ({ id, method, url, status }) as ProxyTrafficEntry;

const entries = [
  entry("a", "GET", "http://api.test/items/404-page", 200),
  entry("b", "POST", "http://api.test/orders", 404),
  entry("c", "CONNECT", "secure.test:443", 200),
  entry("d", "get", "http://Other.TEST/Path", 500),
];

describe("filterProxyEntries", () => {
  it.each([
    { filter: "", want: ["a", "b", "c", "d"] },
    { filter: "   ", want: ["a", "b", "c", "d"] },
    { filter: "404", want: ["a", "b"] },
    { filter: " POST ", want: ["b"] },
    { filter: "get", want: ["a", "d"] },
    { filter: "other.test/path", want: ["d"] },
    { filter: "connect", want: ["c"] },
    { filter: "50", want: ["d"] },
    { filter: "nothing", want: [] },
  ])("'$filter' shows $want", ({ filter, want }) => {
    expect(filterProxyEntries(entries, filter).map((e) => e.id)).toEqual(want);
  });
});

describe("selectedProxyEntry", () => {
  it("keeps a selection the filter hides, else takes the first shown, else none", () => {
    const shown = filterProxyEntries(entries, "post");
    expect(selectedProxyEntry(entries, shown, "d")?.id).toBe("d");
    expect(selectedProxyEntry(entries, shown, "gone")?.id).toBe("b");
    expect(selectedProxyEntry(entries, shown, null)?.id).toBe("b");
    expect(selectedProxyEntry(entries, [], null)).toBeNull();
    expect(selectedProxyEntry([], [], "a")).toBeNull();
  });
});

describe("proxyPortFromField", () => {
  it.each([
    { text: "9000", want: 9000 },
    { text: "9000.6", want: 9001 },
    { text: "80", want: 1024 },
    { text: "70000", want: 65535 },
    { text: "-5", want: 1024 },
    { text: "", want: 8899 },
    { text: "abc", want: 8899 },
    { text: "1e3", want: 1024 },
    { text: "Infinity", want: 8899 },
  ])("'$text' gives $want", ({ text, want }) => {
    expect(proxyPortFromField(text)).toBe(want);
  });
});
