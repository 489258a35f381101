import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { en } from "../../i18n/en";
import { createUiStore, initialUiState, type UiStore } from "../../store/uiStore";
import type { MockRule, MockServerStatus } from "../../types";
import { clampedNumber } from "./ClampedNumberField";
import { MockPanel } from "./MockPanel";

type Call = [string, Record<string, unknown>];

// A core that keeps the rules it is sent and answers like the real one; `fail` names the
// commands that reject.
function fakeCore(fail: Record<string, string> = {}) {
  const calls: Call[] = [];
  let status: MockServerStatus = { running: false, port: 9099, rules: [] };
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
    calls.push([cmd, structuredClone(args)]);
    if (fail[cmd]) throw { code: "SERVER_ERROR", message: fail[cmd] };
    if (cmd === "mock_update_rules") status = { ...status, rules: args.rules as MockRule[] };
    if (cmd === "mock_start") status = { ...status, running: true, port: args.port as number };
    if (cmd === "mock_stop") status = { ...status, running: false, port: 9099 };
    return structuredClone(status);
  });
  window.__KORVESTA__ = { invoke } as unknown as ShellBridge;
  return calls;
}

function Harness({ store }: { store: UiStore }) {
  const state = useSyncExternalStore(store.subscribe, store.get);
  return <MockPanel t={en} locale="en" store={store} state={state} />;
}

function renderPanel(store = createUiStore(initialUiState("en"))) {
  render(<Harness store={store} />);
  return store;
}

const cards = () => screen.getAllByTestId("mock-rule");
const hitLines = () => screen.getAllByTestId("mock-rule-hits").map((line) => line.textContent);
const nameField = () => screen.getByLabelText<HTMLInputElement>("Rule Name");
const settle = () => act(async () => {});

describe("clampedNumber", () => {
  it.each([
    ["9100", 9100],
    ["80", 1024],
    ["70000", 65535],
    ["9100.6", 9101],
    ["", 9099],
    ["abc", 9099],
    ["-5", 1024],
  ])("the port field's %j reads %d", (text, want) => {
    expect(clampedNumber(text, 1024, 65535, 9099)).toBe(want);
  });
});

describe("MockPanel", () => {
  afterEach(() => {
    cleanup();
    delete window.__KORVESTA__;
  });

  it("starts with the unsaved edit: the rules go to the core first, then the start", async () => {
    const calls = fakeCore();
    const store = renderPanel();
    fireEvent.change(nameField(), { target: { value: "Edited Health" } });
    fireEvent.change(screen.getByLabelText(en.mockPort), { target: { value: "9300" } });
    fireEvent.click(screen.getByTestId("mock-toggle"));
    await settle();

    expect(calls.map(([cmd]) => cmd)).toEqual(["mock_update_rules", "mock_start"]);
    expect((calls[0][1].rules as MockRule[])[0].name).toBe("Edited Health");
    expect(calls[1][1]).toEqual({ port: 9300 });
    expect(store.get().mockStat).toMatchObject({ running: true, port: 9300 });
    expect(screen.getByTestId("mock-state").textContent).toBe("http://127.0.0.1:9300");
    expect(screen.getByLabelText<HTMLInputElement>(en.mockPort).disabled).toBe(true);
    expect(screen.getByTestId("mock-toggle").textContent).toBe(en.stopMock);

    fireEvent.click(screen.getByTestId("mock-toggle"));
    await settle();
    expect(calls.at(-1)![0]).toBe("mock_stop");
    expect(screen.getByTestId("mock-state").textContent).toBe(en.mockStopped);
  });

  it("a failed rule update stops the start with its toast", async () => {
    const calls = fakeCore({ mock_update_rules: "Server error: rules refused" });
    const store = renderPanel();
    fireEvent.click(screen.getByTestId("mock-toggle"));
    await settle();
    expect(calls.map(([cmd]) => cmd)).toEqual(["mock_update_rules"]);
    expect(store.get().toast).toBe("Failed: Server error: rules refused");
    expect(store.get().mockStat.running).toBe(false);
  });

  it("a failed start shows the core's message and leaves the panel as it was", async () => {
    fakeCore({ mock_start: "Server error: mock bind 127.0.0.1:9099 failed: Address already in use (os error 98)" });
    const store = renderPanel();
    fireEvent.click(screen.getByTestId("mock-toggle"));
    await settle();
    expect(store.get().toast).toBe("Failed: Server error: mock bind 127.0.0.1:9099 failed: Address already in use (os error 98)");
    expect(screen.getByTestId("mock-toggle").textContent).toBe(en.startMock);
  });

  it("deleting the selected rule selects the first remaining one and syncs at once", async () => {
    const calls = fakeCore();
    renderPanel();
    fireEvent.click(cards()[1]);
    expect(nameField().value).toBe("Create Resource");
    fireEvent.click(screen.getByRole("button", { name: "Delete Create Resource" }));
    await settle();
    expect(nameField().value).toBe("Health Check");
    expect(calls).toHaveLength(1);
    expect((calls[0][1].rules as MockRule[]).map((r) => r.id)).toEqual(["mock-health"]);

    // Deleting the last rule leaves nothing to edit.
    fireEvent.click(screen.getByRole("button", { name: "Delete Health Check" }));
    await settle();
    expect(screen.getByText("Add a mock route to begin")).toBeTruthy();
  });

  it("the delete button does not select its card", async () => {
    fakeCore();
    renderPanel();
    fireEvent.click(within(cards()[1]).getByRole("button", { name: "Delete Create Resource" }));
    await settle();
    expect(nameField().value).toBe("Health Check");
  });

  it("a hit raises the count in the list without touching the unsaved edit", async () => {
    fakeCore();
    const store = renderPanel();
    fireEvent.change(nameField(), { target: { value: "Unsaved" } });
    act(() => {
      store.update((s) => ({
        mockStat: { ...s.mockStat, rules: s.mockStat.rules.map((r) => (r.id === "mock-items" ? { ...r, hitCount: 7 } : r)) },
      }));
    });
    expect(hitLines()).toEqual([`Unsaved · ${en.mockHits}: 0`, `Create Resource · ${en.mockHits}: 7`]);
    expect(nameField().value).toBe("Unsaved");
  });

  it("saving sends the edits with the live hit counts, not the counts the panel opened with", async () => {
    const calls = fakeCore();
    const store = renderPanel();
    act(() => {
      store.update((s) => ({ mockStat: { ...s.mockStat, rules: s.mockStat.rules.map((r) => ({ ...r, hitCount: 3 })) } }));
    });
    fireEvent.change(nameField(), { target: { value: "Renamed" } });
    fireEvent.click(screen.getByRole("button", { name: en.saveMockRules }));
    await settle();
    const sent = calls[0][1].rules as MockRule[];
    expect(sent.map((r) => [r.name, r.hitCount])).toEqual([
      ["Renamed", 3],
      ["Create Resource", 3],
    ]);
    expect(store.get().mockStat.rules[0].name).toBe("Renamed");
  });

  it("adds a selected new route with its own id, also twice in one millisecond", async () => {
    const calls = fakeCore();
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    renderPanel();
    fireEvent.click(screen.getByRole("button", { name: en.addMockRule }));
    fireEvent.click(screen.getByRole("button", { name: en.addMockRule }));
    await settle();
    vi.restoreAllMocks();
    const sent = calls.at(-1)![1].rules as MockRule[];
    expect(sent).toHaveLength(4);
    const [first, second] = sent.slice(2);
    expect(first.id).toMatch(/^mock-1700000000000-[a-z0-9]+$/);
    expect(second.id).not.toBe(first.id);
    expect(first).toMatchObject({
      name: "New Route",
      method: "GET",
      path: "/api/demo",
      matchPrefix: false,
      status: 200,
      delayMs: 0,
      headers: [{ key: "Content-Type", value: "application/json", enabled: true }],
      body: '{\n  "ok": true\n}',
      enabled: true,
      hitCount: 0,
    });
    expect(nameField().value).toBe("New Route");
    expect(screen.getAllByRole("button", { pressed: true })).toHaveLength(1);
    expect(cards()[3].getAttribute("aria-pressed")).toBe("true");
  });

  it("status and delay fields are whole numbers in range; the port falls back to 9099", async () => {
    const calls = fakeCore();
    renderPanel();
    const status = screen.getByLabelText<HTMLInputElement>("Status");
    const delay = screen.getByLabelText<HTMLInputElement>(en.mockDelayMs);
    const port = screen.getByLabelText<HTMLInputElement>(en.mockPort);
    fireEvent.change(status, { target: { value: "99999" } });
    fireEvent.blur(status);
    fireEvent.change(delay, { target: { value: "100000" } });
    fireEvent.blur(delay);
    fireEvent.change(port, { target: { value: "" } });
    fireEvent.blur(port);
    expect([status.value, delay.value, port.value]).toEqual(["65535", "30000", "9099"]);
    fireEvent.change(status, { target: { value: "" } });
    fireEvent.blur(status);
    fireEvent.change(delay, { target: { value: "12.7" } });
    fireEvent.blur(delay);
    expect([status.value, delay.value]).toEqual(["200", "13"]);
    fireEvent.click(screen.getByRole("button", { name: en.saveMockRules }));
    await settle();
    expect((calls[0][1].rules as MockRule[])[0]).toMatchObject({ status: 200, delayMs: 13 });
  });
});
