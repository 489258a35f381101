import { beforeEach, describe, expect, it } from "vitest";
import { applyLocale, applyTheme, loadLocale, loadTheme, nextTheme, type StorageSource } from "./prefs";

const throwing: StorageSource = () => {
  throw new Error("storage is disabled");
};
const failingWrites: StorageSource = () =>
  ({
    getItem: () => null,
    setItem: () => {
      throw new Error("quota");
    },
  }) as unknown as Storage;

describe("UiPrefs", () => {
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.removeAttribute("data-theme");
  });

  it.each([
    [null, "light"],
    ["dark", "dark"],
    ["eyecare", "eyecare"],
    ["Dark", "light"],
    ["solarized", "light"],
  ])("stored theme %s reads as %s", (stored, want) => {
    if (stored !== null) localStorage.setItem("korvesta.theme", stored);
    expect(loadTheme()).toBe(want);
  });

  it.each([
    [null, "zh-CN"],
    ["en", "en"],
    ["zh-CN", "zh-CN"],
    ["de", "zh-CN"],
  ])("stored locale %s reads as %s", (stored, want) => {
    if (stored !== null) localStorage.setItem("korvesta.locale", stored);
    expect(loadLocale()).toBe(want);
  });

  it("writes the light theme back over a bad stored value", () => {
    localStorage.setItem("korvesta.theme", "neon");
    applyTheme(loadTheme());
    expect(localStorage.getItem("korvesta.theme")).toBe("light");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
  });

  it("falls back to defaults when storage throws, and still sets the root attributes", () => {
    expect(loadTheme(throwing)).toBe("light");
    expect(loadLocale(throwing)).toBe("zh-CN");
    expect(() => applyTheme("dark", throwing)).not.toThrow();
    expect(() => applyLocale("en", failingWrites)).not.toThrow();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(document.documentElement.getAttribute("lang")).toBe("en");
  });

  it.each([
    ["light", "eyecare"],
    ["eyecare", "dark"],
    ["dark", "light"],
    ["other", "light"],
  ])("the theme after %s is %s", (current, want) => {
    expect(nextTheme(current)).toBe(want);
  });
});
