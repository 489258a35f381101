import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { createUiStore, initialUiState } from "../uiStore";
import { saveEnvironmentsFromDialog, saveSettingsFromDialog } from "./dialogSaves";
import { selectEnvironment } from "./environmentActions";

const failingShell = () => {
  window.__KORVESTA__ = {
    invoke: vi.fn(async () => Promise.reject({ code: "IO_ERROR", message: "I/O error: read-only file system" })),
  } as unknown as ShellBridge;
};

describe("saves that can fail", () => {
  afterEach(() => {
    delete window.__KORVESTA__;
  });

  it("dialog saves hand the failure text back and keep the old values", async () => {
    failingShell();
    const store = createUiStore(initialUiState("en"));
    const before = store.get();
    expect(await saveSettingsFromDialog(store, { ...before.settings, mockPort: 1 })).toBe("I/O error: read-only file system");
    expect(await saveEnvironmentsFromDialog(store, { activeId: "x", profiles: [] })).toBe(
      "I/O error: read-only file system",
    );
    expect(store.get().settings).toBe(before.settings);
    expect(store.get().environments).toBe(before.environments);
  });

  it("dialog saves apply the stored answer", async () => {
    const store = createUiStore(initialUiState("en"));
    expect(await saveSettingsFromDialog(store, { ...store.get().settings, mockPort: 9200 })).toBeNull();
    expect(store.get().settings.mockPort).toBe(9200);
    expect(await saveEnvironmentsFromDialog(store, { ...store.get().environments, activeId: "prod" })).toBeNull();
    expect(store.get().environments.activeId).toBe("prod");
  });

  it("the environment select keeps the choice and shows a failed save as a toast", async () => {
    failingShell();
    const store = createUiStore(initialUiState("en"));
    await selectEnvironment(store, "staging");
    expect(store.get().environments.activeId).toBe("staging");
    expect(store.get().toast).toBe("Failed: I/O error: read-only file system");
  });
});
