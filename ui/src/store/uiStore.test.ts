import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { activeEnvName, activeEnvVars } from "./derived";
import { createUiStore, initialUiState } from "./uiStore";

describe("toast", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("lets a newer text stay its full time", () => {
    const store = createUiStore();
    store.notify("first");
    vi.advanceTimersByTime(1000);
    store.notify("second");
    vi.advanceTimersByTime(2200);
    expect(store.get().toast).toBe("second");
    vi.advanceTimersByTime(999);
    expect(store.get().toast).toBe("second");
    vi.advanceTimersByTime(1);
    expect(store.get().toast).toBeNull();
  });

  it("clears the same text twice 3200 ms after the first call", () => {
    const store = createUiStore();
    store.notify("same");
    vi.advanceTimersByTime(1000);
    store.notify("same");
    vi.advanceTimersByTime(2199);
    expect(store.get().toast).toBe("same");
    vi.advanceTimersByTime(1);
    expect(store.get().toast).toBeNull();
  });
});

describe("active environment", () => {
  const envs = initialUiState().environments;
  it.each([
    { activeId: "staging", name: "Staging" },
    { activeId: "nowhere", name: "Dev" },
  ])("activeId $activeId shows $name", ({ activeId, name }) => {
    expect(activeEnvName({ ...envs, activeId })).toBe(name);
  });

  it("is Default with no variables when there are no profiles", () => {
    const none = { activeId: "dev", profiles: [] };
    expect(activeEnvName(none)).toBe("Default");
    expect(activeEnvVars(none)).toEqual([]);
  });
});

describe("initial state", () => {
  it("starts on the starter collection's first request", () => {
    const state = initialUiState();
    expect(state.activeCollectionId).toBe("starter-api");
    expect(state.activeRequest.id).toBe("req-health");
    expect(state.mockStat.rules.map((r) => r.id)).toEqual(["mock-health", "mock-items"]);
  });
});
