import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { en } from "../../i18n/en";
import { benchFieldValue } from "../../store/actions/benchActions";
import { createUiStore, initialUiState } from "../../store/uiStore";
import type { BenchmarkProgress, BenchmarkReport } from "../../types";
import { benchErrorRate, benchPercent, histogramBarPercent } from "./benchFigures";
import { BenchPanel } from "./BenchPanel";

// A shell whose run_benchmark stays open until the test settles it.
function fakeShell() {
  let sendProgress: (message: BenchmarkProgress) => void = () => {};
  let settle: { resolve: (r: BenchmarkReport) => void; reject: (e: unknown) => void } | null = null;
  const invoke = vi.fn(async (cmd: string) => {
    if (cmd === "cancel_benchmark") return true;
    if (cmd !== "run_benchmark") throw new Error(`unexpected command ${cmd}`);
    return new Promise((resolve, reject) => {
      settle = { resolve, reject };
    });
  });
  const channel = vi.fn((onMessage: (msg: unknown) => void) => {
    sendProgress = onMessage;
    return { toJSON: () => ({ __channel: 1 }), close: () => {} };
  });
  window.__KORVESTA__ = { invoke, channel } as unknown as ShellBridge;
  return {
    invoke,
    progress: (message: Partial<BenchmarkProgress>) =>
      act(() => sendProgress({ runId: "run-1", completed: 0, total: 100, succeeded: 0, failed: 0, elapsedMs: 1, currentQps: 0, ...message })),
    finish: async (patch: Partial<BenchmarkReport>) => act(async () => settle?.resolve(report(patch))),
    fail: async (failure: unknown) => act(async () => settle?.reject(failure)),
    sentConfig: () => (invoke.mock.calls.find(([cmd]) => cmd === "run_benchmark") as unknown[] | undefined)?.[1] as Record<string, unknown>,
  };
}

const report = (patch: Partial<BenchmarkReport> = {}): BenchmarkReport => ({
  runId: "run-1",
  cancelled: false,
  totalRequests: 100,
  completed: 100,
  succeeded: 100,
  failed: 0,
  elapsedMs: 50,
  qps: 2000,
  minMs: 0.5,
  avgMs: 1.25,
  p50Ms: 1,
  p95Ms: 2.5,
  p99Ms: 4,
  maxMs: 6,
  statusHistogram: { "200": 100 },
  ...patch,
});

function renderPanel() {
  const store = createUiStore(initialUiState("en"));
  render(<BenchPanel t={en} locale="en" store={store} state={store.get()} />);
  return store;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const start = () => act(async () => fireEvent.click(screen.getByText(en.benchStart)));

describe("bench field entries", () => {
  it.each([
    ["5000", 2000, 2000],
    ["0", 2000, 1],
    ["-3", 64, 1],
    ["2.6", 64, 3],
    ["64.4", 64, 64],
    ["", 64, 1],
    ["abc", 64, 1],
    ["100", 64, 64],
  ])("%s within 1..%i is %i", (entry, max, value) => {
    expect(benchFieldValue(entry, max)).toBe(value);
  });
});

describe("bench figures", () => {
  it.each([
    [null, 0],
    [{ completed: 0, total: 10 }, 0],
    [{ completed: 1, total: 3 }, 33],
    [{ completed: 5, total: 8 }, 63],
    [{ completed: 12, total: 10 }, 100],
  ])("progress %o is %i%%", (progress, percent) => {
    expect(benchPercent(progress as BenchmarkProgress | null)).toBe(percent);
  });

  it.each([
    [null, "0.00"],
    [{ completed: 0, failed: 0 }, "0.00"],
    [{ completed: 3, failed: 1 }, "33.33"],
    [{ completed: 8, failed: 8 }, "100.00"],
  ])("report %o has the error rate %s", (r, rate) => {
    expect(benchErrorRate(r as BenchmarkReport | null)).toBe(rate);
  });

  it.each([
    [1, 1000, 4],
    [0, 0, 4],
    [500, 1000, 50],
    [1000, 1000, 100],
  ])("%i of %i is drawn %i%% wide", (count, completed, width) => {
    expect(histogramBarPercent(count, completed)).toBe(width);
  });
});

describe("BenchPanel", () => {
  afterEach(() => {
    cleanup();
    delete window.__KORVESTA__;
  });

  it("sends the active request with the clamped field values and the active variables", async () => {
    const shell = fakeShell();
    const store = renderPanel();
    fireEvent.change(field(en.benchTotal), { target: { value: "5000" } });
    fireEvent.change(field(en.benchConcurrency), { target: { value: "0" } });
    expect(field(en.benchTotal).value).toBe("2000");
    expect(field(en.benchConcurrency).value).toBe("1");
    await start();
    const { activeRequest } = store.get();
    expect(shell.sentConfig()).toMatchObject({
      config: { request: activeRequest, concurrency: 1, totalRequests: 2000 },
    });
    expect((shell.sentConfig().config as { envVariables: unknown[] }).envVariables).toEqual(
      store.get().environments.profiles.find((p) => p.id === store.get().environments.activeId)?.variables ?? [],
    );
    expect(screen.getByTestId("bench-target").textContent).toBe(`Target: ${activeRequest.method} ${activeRequest.url}`);
  });

  it("shows the run moving, keeps a cancel until the run id arrives, then shows the report's count", async () => {
    const shell = fakeShell();
    renderPanel();
    await start();
    expect(screen.getByTestId("bench-progress-count").textContent).toBe("0 / 100 (0%)");
    expect(screen.getByText("Starting...")).toBeTruthy();
    expect(field(en.benchConcurrency).disabled).toBe(true);
    expect(field(en.benchTotal).disabled).toBe(true);

    const cancel = screen.getByTestId("bench-cancel") as HTMLButtonElement;
    expect(cancel.dataset.waiting).toBe("true");
    expect(cancel.title).toBe(en.cancelWaitsForRun);
    await act(async () => fireEvent.click(cancel));
    await act(async () => fireEvent.click(cancel));
    const cancels = () => shell.invoke.mock.calls.filter(([cmd]) => cmd === "cancel_benchmark");
    expect(cancels()).toEqual([]);
    expect(cancel.textContent).toBe(en.cancelling);
    expect(cancel.disabled).toBe(true);

    shell.progress({ completed: 3, total: 8, currentQps: 12.5 });
    expect(screen.getByTestId("bench-progress-count").textContent).toBe("3 / 8 (38%)");
    expect(screen.getByTestId("bench-progress-qps").textContent).toBe("12.5 req/s");
    expect(screen.getByTestId("bench-progress-bar").style.width).toBe("38%");
    shell.progress({ completed: 4, total: 8, currentQps: 12.5 });
    expect(cancels()).toEqual([["cancel_benchmark", { runId: "run-1" }]]);

    await shell.finish({ qps: 1234.5, failed: 2, completed: 6, totalRequests: 8, cancelled: true, p99Ms: 1500 });
    expect(screen.getByText(en.benchStart)).toBeTruthy();
    expect(field(en.benchTotal).disabled).toBe(false);
    const cards = screen.getAllByTestId("bench-card").map((c) => c.textContent);
    expect(cards).toEqual([
      `${en.benchQps}1234.5`,
      "P501 ms",
      "P952.5 ms",
      "P991.50 s",
      "Avg / Min1.25 ms / 0.5 ms",
      `${en.benchErrorRate}33.33% (2)`,
    ]);
    expect(screen.getByTestId("bench-progress-count").textContent).toBe("6 / 8 (75%)");
    expect(screen.getByTestId("bench-progress-qps").textContent).toBe("1234.5 req/s");
  });

  it("sends a cancel clicked once the id is known at once", async () => {
    const shell = fakeShell();
    renderPanel();
    await start();
    shell.progress({ runId: "run-9" });
    const cancel = screen.getByTestId("bench-cancel") as HTMLButtonElement;
    expect(cancel.dataset.waiting).toBe("false");
    expect(cancel.textContent).toBe(en.benchCancel);
    await act(async () => fireEvent.click(cancel));
    expect(shell.invoke).toHaveBeenCalledWith("cancel_benchmark", { runId: "run-9" });
  });

  it("shows a report without requests as a 0.00 error rate in green", async () => {
    const shell = fakeShell();
    renderPanel();
    await start();
    await shell.finish({ completed: 0, succeeded: 0, failed: 0, statusHistogram: {} });
    const rate = screen.getAllByTestId("bench-card")[5];
    expect(rate.textContent).toBe(`${en.benchErrorRate}0.00% (0)`);
    expect(rate.querySelector(".text-emerald-400")).toBeTruthy();
  });

  it("draws the histogram in the record's key order with a visible bar for a rare outcome", async () => {
    const shell = fakeShell();
    renderPanel();
    await start();
    await shell.finish({
      completed: 1000,
      succeeded: 998,
      failed: 2,
      statusHistogram: { NETWORK_ERR: 1, "503": 1, "200": 996, "301": 2 },
    });
    const rows = screen.getAllByTestId("bench-histogram-row");
    expect(rows.map((r) => r.firstChild?.textContent)).toEqual(["200", "301", "503", "NETWORK_ERR"]);
    const bars = screen.getAllByTestId("bench-histogram-bar");
    expect(bars.map((b) => b.style.width)).toEqual(["100%", "4%", "4%", "4%"]);
    expect(bars.map((b) => b.className.includes("bg-emerald-500"))).toEqual([true, true, false, false]);
    expect(screen.getAllByTestId("bench-card")[5].querySelector(".text-rose-400")).toBeTruthy();
  });

  it("shows a failed run as a toast and keeps its fields", async () => {
    const shell = fakeShell();
    const store = renderPanel();
    fireEvent.change(field(en.benchConcurrency), { target: { value: "12" } });
    await start();
    await shell.fail({ code: "INVALID_URL", message: "Invalid URL: relative URL without a base" });
    expect(store.get().toast).toBe("Failed: Invalid URL: relative URL without a base");
    expect(screen.queryByTestId("bench-report")).toBeNull();
    expect(screen.getByTestId("bench-hint")).toBeTruthy();
    expect(field(en.benchConcurrency).value).toBe("12");
    expect(screen.getByText(en.benchStart)).toBeTruthy();
    store.dispose();
  });
});
