import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en } from "../i18n/en";
import { zhCN } from "../i18n/zhCN";
import { STARTER_ENVIRONMENTS } from "../store/samples";
import type { Theme } from "../store/prefs";
import { HeaderBar } from "./HeaderBar";

function renderBar(theme: Theme, t = en) {
  render(
    <HeaderBar
      t={t}
      preview={false}
      mode="http"
      onMode={vi.fn()}
      environments={STARTER_ENVIRONMENTS}
      onSelectEnvironment={vi.fn()}
      onOpenEnvironments={vi.fn()}
      theme={theme}
      onCycleTheme={vi.fn()}
      locale={t === en ? "en" : "zh-CN"}
      onToggleLocale={vi.fn()}
      onOpenSettings={vi.fn()}
    />,
  );
  return screen.getByTestId("theme-button");
}

describe("HeaderBar theme button", () => {
  afterEach(cleanup);

  it.each([
    ["light", "Light", "Switch to Eyecare"],
    ["eyecare", "Eyecare", "Switch to Dark"],
    ["dark", "Dark", "Switch to Light"],
  ] as const)("on %s shows its name and offers the next theme", (theme, label, title) => {
    const button = renderBar(theme);
    expect(button.textContent).toBe(label);
    expect(button.title).toBe(title);
  });

  it("offers the next theme in Chinese too, and names the language switch", () => {
    expect(renderBar("dark", zhCN).title).toBe("切换到「明亮」");
    expect(screen.getByTestId("language-button").title).toBe(zhCN.switchLanguage);
  });
});
