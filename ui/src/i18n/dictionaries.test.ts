import { describe, expect, it } from "vitest";
import { en } from "./en";
import { dictionaryFor } from "./index";
import { zhCN } from "./zhCN";

describe("dictionaries", () => {
  it("carry the same 256 keys in the same order", () => {
    expect(Object.keys(en)).toHaveLength(256);
    expect(Object.keys(zhCN)).toEqual(Object.keys(en));
  });

  it.each([
    ["en", en],
    ["zh-CN", zhCN],
  ] as const)("%s has no empty text", (_name, table) => {
    expect(Object.entries(table).filter(([, text]) => text.trim() === "")).toEqual([]);
  });

  it.each([
    ["en", en],
    ["zh-CN", zhCN],
    ["fr", zhCN],
    ["", zhCN],
  ] as const)("locale %s selects its table", (locale, table) => {
    expect(dictionaryFor(locale)).toBe(table);
  });
});
