import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { en } from "../../i18n/en";
import { newRequestSpec } from "../../lib/factory";
import { createUiStore, type UiStore } from "../../store/uiStore";
import type { CollectionFile, CollectionRunProgress, CollectionRunReport, CollectionRunRequest } from "../../types";
import { RUN_END_GUARD_MS, RunnerPanel } from "./RunnerPanel";

const collection = (id: string, names: string[]): CollectionFile => ({
  id,
  name: `Collection ${id}`,
  fileName: `${id}.yaml`,
  description: "",
  requests: names.map((name) => ({ ...newRequestSpec(name), id: `${id}-${name}` })),
});

const progress = (stepIndex: number, totalSteps: number): CollectionRunProgress => ({
  runId: "run-1",
  stepIndex,
  totalSteps,
  requestName: `step ${stepIndex + 1}`,
  passed: true,
  status: 200,
  durationMs: 3,
});

const reportFor = (request: CollectionRunRequest): CollectionRunReport => ({
  runId: "run-1",
  collectionId: request.collectionId,
  collectionName: request.collectionName,
  cancelled: false,
  totalSteps: request.selectedRequestIds.length,
  executedSteps: 1,
  passedSteps: 0,
  failedSteps: 1,
  totalAssertions: 0,
  passedAssertions: 0,
  totalDurationMs: 7,
  steps: [
    {
      stepIndex: 0,
      requestId: request.selectedRequestIds[0],
      requestName: "Broken",
      method: "GET",
      resolvedUrl: "http://127.0.0.1:9/x",
      status: null,
      statusText: "",
      durationMs: 2,
      sizeBytes: 0,
      passed: false,
      error: "HTTP error: refused",
      assertions: [],
      extractedVars: [],
      responsePreview: "",
    },
  ],
  finalVars: [],
  markdownReport: "# md",
  junitXml: "<x/>",
});

// A shell whose run waits until the test lets it answer; progress handlers are kept.
function shell() {
  const listeners: ((payload: unknown) => void)[] = [];
  const unsubscribed = vi.fn();
  let finish: ((patch: Partial<CollectionRunReport>) => void) | null = null;
  let listenGate: Promise<void> = Promise.resolve();
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
    if (cmd === "run_collection") {
      const patch = await new Promise<Partial<CollectionRunReport>>((resolve) => (finish = resolve));
      return { ...reportFor(args.request as CollectionRunRequest), ...patch };
    }
    if (cmd === "cancel_collection_run") return true;
    if (cmd === "load_environments") return { activeId: "after", profiles: [{ id: "after", name: "After run", variables: [] }] };
    throw new Error(`unexpected command ${cmd}`);
  });
  const listen = vi.fn(async (_event: string, handler: (payload: unknown) => void) => {
    await listenGate;
    listeners.push(handler);
    return unsubscribed;
  });
  window.__KORVESTA__ = { invoke, listen } as unknown as ShellBridge;
  return {
    invoke,
    unsubscribed,
    emit: (p: CollectionRunProgress) => listeners.forEach((l) => l(p)),
    finishRun: (patch: Partial<CollectionRunReport> = {}) => finish?.(patch),
    holdSubscriptions: (gate: Promise<void>) => (listenGate = gate),
    runArgs: () => invoke.mock.calls.filter((c) => c[0] === "run_collection").map((c) => c[1].request as CollectionRunRequest),
  };
}

function Host({ store }: { store: UiStore }) {
  const state = useSyncExternalStore(store.subscribe, store.get);
  return <RunnerPanel t={en} locale="en" store={store} state={state} />;
}

function setUp(collections = [collection("a", ["one", "two", "three"]), collection("b", ["x", "y"])], activeId = "a") {
  const store = createUiStore();
  store.update({ collections, activeCollectionId: activeId });
  const view = render(<Host store={store} />);
  return { store, view };
}

const stepsHeader = () => screen.getByTestId("runner-steps-header").textContent;
const runButton = () => screen.getByTestId("runner-run") as HTMLButtonElement;
const tick = (name: string) => fireEvent.click(screen.getByLabelText(name));

describe("RunnerPanel", () => {
  afterEach(() => {
    cleanup();
    delete window.__KORVESTA__;
  });

  it("selects every request of the collection shown, and again after switching", () => {
    shell();
    setUp();
    expect(stepsHeader()).toBe("Steps (3/3)");
    tick("two");
    expect(stepsHeader()).toBe("Steps (2/3)");
    fireEvent.change(screen.getByLabelText(en.runnerSelectCollection), { target: { value: "b" } });
    expect(stepsHeader()).toBe("Steps (2/2)");
    expect(within(screen.getByLabelText(en.runnerSelectCollection)).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Collection a (3)",
      "Collection b (2)",
    ]);
    fireEvent.click(screen.getByText(en.runnerSelectNone));
    expect(runButton().disabled).toBe(true);
    fireEvent.click(screen.getByText(en.runnerSelectAll));
    expect(runButton().disabled).toBe(false);
  });

  it("sends the selection in ticking order with the clamped options, then shows the report", async () => {
    const bridge = shell();
    setUp();
    tick("one");
    tick("one");
    fireEvent.change(screen.getByTestId("runner-delay"), { target: { value: "45000.4" } });
    fireEvent.click(screen.getByText(en.runnerStopOnFailure));
    fireEvent.click(runButton());
    await waitFor(() => expect(bridge.runArgs()).toHaveLength(1));
    expect(bridge.runArgs()[0]).toMatchObject({
      collectionId: "a",
      collectionName: "Collection a",
      selectedRequestIds: ["a-two", "a-three", "a-one"],
      delayMs: 30000,
      stopOnFailure: true,
      persistExtractedVars: true,
    });
    expect(bridge.runArgs()[0].requests.map((r) => r.id)).toEqual(["a-one", "a-two", "a-three"]);
    expect(screen.getByTestId("runner-progress").textContent).toBe(`${en.runnerRunning} `);
    act(() => bridge.finishRun());
    const card = await screen.findByTestId("runner-step-card");
    expect(within(card).queryByTestId("runner-step-status")).toBeNull();
    expect(within(card).getByTestId("runner-step-error").textContent).toBe("HTTP error: refused");
    expect(screen.getByTestId("runner-summary").textContent).toContain(`${en.runnerPassed}: 0/3`);
    expect(bridge.invoke.mock.calls.map((c) => c[0])).toEqual(["run_collection", "load_environments"]);
  });

  it("draws only the last progress of a frame, and keeps a cancel until the run's id arrives", async () => {
    const bridge = shell();
    setUp();
    await waitFor(() => expect(window.__KORVESTA__!.listen).toHaveBeenCalled());
    fireEvent.click(runButton());
    const cancel = (await screen.findByTestId("runner-cancel")) as HTMLButtonElement;
    expect(cancel.dataset.waiting).toBe("true");
    expect(cancel.title).toBe(en.cancelWaitsForRun);
    fireEvent.click(cancel);
    fireEvent.click(cancel);
    expect(cancel.textContent).toBe(en.cancelling);
    expect(cancel.disabled).toBe(true);
    act(() => {
      for (let i = 0; i < 10; i += 1) bridge.emit(progress(i, 10));
    });
    expect(screen.getByTestId("runner-progress").textContent).not.toContain("[");
    await waitFor(() => expect(screen.getByTestId("runner-progress").textContent).toContain("[10/10] step 10"));
    fireEvent.click(cancel);
    const cancels = () => bridge.invoke.mock.calls.filter((c) => c[0] === "cancel_collection_run").map((c) => c[1]);
    await waitFor(() => expect(cancels()).toEqual([{ runId: "run-1" }]));
    act(() => bridge.finishRun({ cancelled: true }));
    expect((await screen.findByTestId("runner-cancelled")).textContent).toBe(en.runnerCancelled);
    expect(cancels()).toHaveLength(1);
  });

  it("takes the id of the run's own first step, not that of a run started earlier", async () => {
    const bridge = shell();
    setUp();
    await waitFor(() => expect(window.__KORVESTA__!.listen).toHaveBeenCalled());
    act(() => bridge.emit({ ...progress(0, 5), runId: "before" }));
    fireEvent.click(runButton());
    fireEvent.click(await screen.findByTestId("runner-cancel"));
    act(() => bridge.emit({ ...progress(3, 5), runId: "older" }));
    act(() => bridge.emit({ ...progress(0, 3), runId: "own" }));
    await waitFor(() =>
      expect(bridge.invoke.mock.calls.filter((c) => c[0] === "cancel_collection_run").map((c) => c[1])).toEqual([{ runId: "own" }]),
    );
  });

  it("ignores a click on Run just after a run ended, and takes one after the pause", async () => {
    const bridge = shell();
    setUp();
    let now = 1_000;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    fireEvent.click(runButton());
    await screen.findByTestId("runner-cancel");
    act(() => bridge.finishRun());
    await screen.findByTestId("runner-step-card");
    now += RUN_END_GUARD_MS - 1;
    fireEvent.click(runButton());
    expect(screen.queryByTestId("runner-cancel")).toBeNull();
    expect(bridge.runArgs()).toHaveLength(1);
    now += 1;
    fireEvent.click(runButton());
    await waitFor(() => expect(bridge.runArgs()).toHaveLength(2));
    expect(screen.queryByTestId("runner-cancelled")).toBeNull();
    vi.restoreAllMocks();
  });

  it("keeps the environments in step when the panel was left during a persisting run", async () => {
    const bridge = shell();
    const { store, view } = setUp();
    fireEvent.click(runButton());
    await waitFor(() => expect(bridge.runArgs()).toHaveLength(1));
    view.unmount();
    expect(bridge.unsubscribed).toHaveBeenCalled();
    bridge.finishRun();
    await waitFor(() => expect(store.get().environments.activeId).toBe("after"));
  });

  it("does not reload the environments without persistence, and ends a late subscription", async () => {
    const bridge = shell();
    let open: () => void = () => {};
    bridge.holdSubscriptions(new Promise((resolve) => (open = resolve)));
    const { view } = setUp();
    fireEvent.click(screen.getByText(en.runnerPersistVars));
    fireEvent.click(runButton());
    await waitFor(() => expect(bridge.runArgs()).toHaveLength(1));
    act(() => bridge.finishRun());
    await screen.findByTestId("runner-step-card");
    expect(bridge.invoke.mock.calls.map((c) => c[0])).toEqual(["run_collection"]);
    view.unmount();
    open();
    await waitFor(() => expect(bridge.unsubscribed).toHaveBeenCalled());
  });
});
