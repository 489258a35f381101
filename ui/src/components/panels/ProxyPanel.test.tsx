import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { en } from "../../i18n/en";
import { resetPreview } from "../../preview/backend";
import { createUiStore, initialUiState, type UiStore } from "../../store/uiStore";
import type { ProxyTrafficEntry } from "../../types";
import { ProxyPanel } from "./ProxyPanel";

const entry = (id: string, method: string, url: string, status: number): ProxyTrafficEntry => ({
  id,
  timestampMs: 1,
  method,
  url,
  status,
  durationMs: 5,
  requestHeaders: [{ key: "X-From", value: id, enabled: true }],
  responseHeaders: [],
  requestBodyPreview: "",
  responseBodyPreview: id === "b" ? "" : `body of ${id}`,
  sizeBytes: 2048,
});

function Live({ store }: { store: UiStore }) {
  const state = useSyncExternalStore(store.subscribe, store.get);
  return <ProxyPanel t={en} locale="en" store={store} state={state} />;
}

// jsdom lays nothing out; elements get a panel's size so the list draws its rows.
const SIZES = { clientHeight: 480, clientWidth: 800, offsetHeight: 40, offsetWidth: 800 };
function layOut() {
  for (const [name, value] of Object.entries(SIZES))
    Object.defineProperty(HTMLElement.prototype, name, { configurable: true, get: () => value });
}
function undoLayOut() {
  for (const name of Object.keys(SIZES)) delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
}

describe("ProxyPanel", () => {
  beforeEach(() => {
    resetPreview();
    layOut();
  });
  afterEach(() => {
    cleanup();
    undoLayOut();
  });

  it("lists, filters, selects and replays captured entries", () => {
    const store = createUiStore(initialUiState("en"));
    store.update({ proxyEntries: [entry("a", "GET", "http://api.test/a", 200), entry("b", "POST", "http://api.test/b", 404)] });
    render(<Live store={store} />);
    expect(screen.getAllByTestId("proxy-entry")).toHaveLength(2);
    expect(screen.getByTestId("proxy-detail").textContent).toContain("GET http://api.test/a");
    expect(screen.getByTestId("proxy-detail").textContent).toContain("HTTP 200 · 5 ms · 2.0 KB");

    fireEvent.click(screen.getAllByTestId("proxy-entry")[1]);
    expect(screen.getByTestId("proxy-detail").textContent).toContain("(empty)");
    fireEvent.change(screen.getByLabelText(en.proxyFilter), { target: { value: "nothing" } });
    expect(screen.getByText(en.proxyNoEntries)).toBeTruthy();
    // The selection stays though the filter hides it.
    expect(screen.getByTestId("proxy-detail").textContent).toContain("POST http://api.test/b");

    fireEvent.click(screen.getByTestId("proxy-replay"));
    expect(store.get().mode).toBe("http");
    expect(store.get().activeRequest).toMatchObject({ name: "Replay POST", url: "http://api.test/b" });
  });

  it.each([
    ["GET", false],
    ["CONNECT", true],
    ["connect", true],
  ])("Replay of a %s entry is disabled: %s", (method, disabled) => {
    const store = createUiStore(initialUiState("en"));
    store.update({ mode: "proxy", proxyEntries: [entry("t", method, "api.test:443", 200)] });
    render(<Live store={store} />);
    const replay = screen.getByTestId("proxy-replay") as HTMLButtonElement;
    expect(replay.disabled).toBe(disabled);
    expect(replay.title).toBe(disabled ? en.proxyTunnelNoReplay : "");
    fireEvent.click(replay);
    expect(store.get().mode).toBe(disabled ? "proxy" : "http");
  });

  it("starts on the typed port, shows it in the hint and badge, and locks the field while running", async () => {
    const store = createUiStore(initialUiState("en"));
    render(<Live store={store} />);
    const field = screen.getByLabelText(en.proxyPort) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "80" } });
    fireEvent.blur(field);
    expect(field.value).toBe("1024");
    expect(screen.getByTestId("proxy-hint").textContent).toBe(`${en.proxyUsageHint}1024`);
    expect(screen.getByText("Select a captured entry to inspect")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId("proxy-toggle")));
    expect(screen.getByTestId("proxy-state").textContent).toBe(`${en.proxyRunning} :1024`);
    expect(field.disabled).toBe(true);
    expect(screen.getByTestId("proxy-toggle").textContent).toBe(en.stopProxy);
    expect(screen.getAllByTestId("proxy-entry")).toHaveLength(1);
  });
});
