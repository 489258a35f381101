import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { en } from "../../i18n/en";
import type { CollectionRunReport, CollectionRunRequest, EnvironmentsFile } from "../../types";
import { createUiStore, initialUiState } from "../uiStore";
import { clampDelay, copyReport, reportFileName, runCollection, saveReport, toggleSelection } from "./runnerActions";

type Answer = (args: Record<string, unknown>) => unknown;

function shell(answers: Record<string, Answer>, extra: Record<string, unknown> = {}) {
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
    const answer = answers[cmd];
    if (!answer) throw new Error(`unexpected command ${cmd}`);
    return answer(args);
  });
  window.__KORVESTA__ = { invoke, ...extra } as unknown as ShellBridge;
  return invoke;
}

const runRequest = (persistExtractedVars: boolean): CollectionRunRequest => ({
  collectionId: "c",
  collectionName: "C",
  requests: [],
  selectedRequestIds: ["r"],
  envVariables: [],
  delayMs: 0,
  stopOnFailure: false,
  persistExtractedVars,
});

const report = { collectionName: "Orders API 2", markdownReport: "# md", junitXml: "<xml/>" } as CollectionRunReport;
const persisted: EnvironmentsFile = {
  activeId: "dev",
  profiles: [{ id: "dev", name: "Dev", variables: [{ key: "token", value: "t", secret: true, enabled: true }] }],
};

afterEach(() => {
  delete window.__KORVESTA__;
  vi.restoreAllMocks();
});

describe("runner helpers", () => {
  it.each([
    ["Orders API 2", "markdown", "orders-api-2-run-report.md"],
    ["Orders API 2", "junit", "orders-api-2-run-report.xml"],
    ["!!!", "markdown", "report-run-report.md"],
    ["", "junit", "report-run-report.xml"],
    ["  --Smoke Tests!-- ", "markdown", "smoke-tests-run-report.md"],
    ["Café über", "markdown", "caf-ber-run-report.md"],
  ] as const)("%s as %s saves as %s", (name, format, file) => {
    expect(reportFileName(name, format)).toBe(file);
  });

  it.each([
    ["", 0],
    ["abc", 0],
    ["-5", 0],
    ["12.6", 13],
    ["30000", 30000],
    ["100000", 30000],
    ["1e3", 1000],
  ])("delay %j is sent as %d", (raw, sent) => {
    expect(clampDelay(raw)).toBe(sent);
  });

  it("unticking and re-ticking moves an id to the end", () => {
    expect(toggleSelection(toggleSelection(["a", "b", "c"], "a"), "a")).toEqual(["b", "c", "a"]);
  });
});

describe("runner actions in the shell", () => {
  it("reloads the environments after a persisting run, with or without a panel to show it", async () => {
    const invoke = shell({ run_collection: () => report, load_environments: () => persisted });
    const store = createUiStore(initialUiState("en"));
    expect(await runCollection(store, runRequest(true))).toBe(report);
    expect(store.get().environments).toEqual(persisted);
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["run_collection", "load_environments"]);
  });

  it("leaves the environments alone without persistence, and shows a failed run as a toast", async () => {
    const invoke = shell({ run_collection: () => report });
    const store = createUiStore(initialUiState("en"));
    const before = store.get().environments;
    await runCollection(store, runRequest(false));
    expect(store.get().environments).toBe(before);
    expect(invoke).toHaveBeenCalledTimes(1);

    shell({ run_collection: () => Promise.reject({ code: "INVALID_INPUT", message: "Invalid input: no requests selected to run" }) });
    expect(await runCollection(store, runRequest(true))).toBeNull();
    expect(store.get().toast).toBe("Failed: Invalid input: no requests selected to run");
  });

  it("shows copy and save failures, and the saved path", async () => {
    const store = createUiStore(initialUiState("en"));
    Object.defineProperty(navigator, "clipboard", { value: { writeText: () => Promise.reject(new Error("denied")) }, configurable: true });
    await copyReport(store, en, "# md");
    expect(store.get().toast).toBe("Failed: denied");
    Object.defineProperty(navigator, "clipboard", { value: { writeText: () => Promise.resolve() }, configurable: true });
    await copyReport(store, en, "# md");
    expect(store.get().toast).toBe(en.copied);

    const save = vi.fn(async () => "/tmp/out/orders-api-2-run-report.xml");
    const dialog = { dialog: { save, open: vi.fn(), message: vi.fn() } };
    const invoke = shell({ save_exported_spec: () => Promise.reject({ code: "IO_ERROR", message: "I/O error: read-only" }) }, dialog);
    await saveReport(store, en, report, "junit");
    expect(store.get().toast).toBe("Failed: I/O error: read-only");
    expect(save).toHaveBeenCalledWith({ defaultPath: "orders-api-2-run-report.xml" });
    expect(invoke.mock.calls[0][1]).toEqual({ filePath: "/tmp/out/orders-api-2-run-report.xml", content: "<xml/>" });

    shell({ save_exported_spec: (a) => a.filePath }, dialog);
    await saveReport(store, en, report, "markdown");
    expect(store.get().toast).toBe(`${en.exportSaved}: /tmp/out/orders-api-2-run-report.xml`);
  });
});
