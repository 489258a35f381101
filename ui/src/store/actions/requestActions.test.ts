import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { resetPreview } from "../../preview/backend";
import type { ExtractedVarResult, HttpResponseData } from "../../types";
import { editActiveRequest, hasUnsavedEdits, isSending, openRequest, outcomeOf, withOutcome } from "../requestMemory";
import { createUiStore, initialUiState } from "../uiStore";
import { applyExtractedVars } from "./environmentActions";
import { clearBaseline, copyActiveCurl, pinBaseline, saveActiveRequest, sendHttp } from "./requestActions";

type Answer = (args: Record<string, unknown>) => unknown;

// A shell whose commands answer from the table; unknown commands fail.
function shell(answers: Record<string, Answer>) {
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
    const answer = answers[cmd];
    if (!answer) throw new Error(`unexpected command ${cmd}`);
    return answer(args);
  });
  window.__KORVESTA__ = { invoke } as unknown as ShellBridge;
  return invoke;
}

function stubClipboard(writeText: (text: string) => Promise<void>) {
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
}

const result = (targetVar: string, value: string | null, extra: Partial<ExtractedVarResult> = {}): ExtractedVarResult => ({
  extractorId: "e",
  name: "",
  targetVar,
  source: "json_path",
  expression: "$.x",
  value,
  secret: false,
  matched: value !== null,
  error: null,
  ...extra,
});

describe("sendHttp", () => {
  beforeEach(() => resetPreview());
  afterEach(() => {
    delete window.__KORVESTA__;
  });

  it("sets the response, refreshes the history and clears the busy flag", async () => {
    const store = createUiStore(initialUiState("en"));
    const pending = sendHttp(store);
    expect(isSending(store.get(), "req-health")).toBe(true);
    await pending;
    const s = store.get();
    expect(isSending(s, "req-health")).toBe(false);
    expect(outcomeOf(s, "req-health").response?.status).toBe(200);
    expect(s.history.map((h) => h.url)).toEqual(["http://127.0.0.1:9099/api/health"]);
  });

  it("shows a failure as the send's error and keeps the last response", async () => {
    const store = createUiStore(initialUiState("en"));
    const last = { status: 201 } as HttpResponseData;
    store.update(withOutcome("req-health", { response: last }));
    window.__KORVESTA__ = {
      invoke: vi.fn(async () => Promise.reject({ code: "INVALID_URL", message: "Invalid URL: empty host" })),
    } as unknown as ShellBridge;
    await sendHttp(store);
    expect(outcomeOf(store.get(), "req-health")).toEqual({ response: last, error: "Invalid URL: empty host", baseline: null });
    expect(store.get().sendingIds).toEqual([]);
  });

  it("gives the answer to the request that was sent, while another is shown", async () => {
    let answer: (r: HttpResponseData) => void = () => {};
    shell({
      send_http_request: () => new Promise((resolve) => (answer = resolve)),
      list_history: () => [],
    });
    const store = createUiStore(initialUiState("en"));
    const [health, create] = store.get().collections[0].requests;
    const pending = sendHttp(store);
    store.update(openRequest(create));
    expect(isSending(store.get(), create.id)).toBe(false);
    answer({ status: 200, extractedVars: [] } as unknown as HttpResponseData);
    await pending;
    expect(outcomeOf(store.get(), health.id).response?.status).toBe(200);
    expect(outcomeOf(store.get(), create.id)).toEqual({ response: null, error: null, baseline: null });
    expect(store.get().activeRequest).toBe(create);
  });

  it("auto-applies extracted values, and a failed write keeps the response and shows a toast", async () => {
    const response = { status: 200, extractedVars: [result("token", "t-1")] } as HttpResponseData;
    const saved: unknown[] = [];
    shell({
      send_http_request: () => response,
      list_history: () => [],
      save_environments: (a) => {
        saved.push(a.environments);
        return a.environments;
      },
    });
    const store = createUiStore(initialUiState("en"));
    store.update({ autoApplyExtractors: true });
    await sendHttp(store);
    expect(saved).toHaveLength(1);
    expect(store.get().environments.profiles[0].variables.at(-1)).toMatchObject({ key: "token", value: "t-1" });

    shell({
      send_http_request: () => response,
      list_history: () => [],
      save_environments: () => Promise.reject({ code: "IO_ERROR", message: "I/O error: disk full" }),
    });
    await sendHttp(store);
    expect(outcomeOf(store.get(), "req-health")).toMatchObject({ response, error: null });
    expect(store.get().toast).toBe("Failed: I/O error: disk full");
  });

  it("ignores a second send of a request while its send is under way", async () => {
    const invoke = shell({ send_http_request: () => ({ status: 200, extractedVars: [] }), list_history: () => [] });
    const store = createUiStore(initialUiState("en"));
    const first = sendHttp(store);
    await sendHttp(store);
    await first;
    expect(invoke.mock.calls.filter(([cmd]) => cmd === "send_http_request")).toHaveLength(1);
  });
});

describe("saveActiveRequest", () => {
  afterEach(() => {
    delete window.__KORVESTA__;
  });
  beforeEach(() => resetPreview());

  it("replaces the request in place in the active collection and clears its unsaved mark", async () => {
    const store = createUiStore(initialUiState("en"));
    const edited = { ...store.get().collections[0].requests[0], name: "Renamed" };
    store.update(editActiveRequest(edited));
    expect(hasUnsavedEdits(store.get(), edited.id)).toBe(true);
    await saveActiveRequest(store);
    expect(store.get().collections[0].requests.map((r) => r.name)).toEqual(["Renamed", "Create Resource"]);
    expect(store.get().toast).toBe("Saved starter-api.yaml");
    expect(hasUnsavedEdits(store.get(), edited.id)).toBe(false);
  });

  it("keeps the mark of an edit made while the save was under way", async () => {
    let stored: (c: unknown) => void = () => {};
    shell({ save_collection: (a) => new Promise((resolve) => (stored = () => resolve(a.collection))) });
    const store = createUiStore(initialUiState("en"));
    const health = store.get().activeRequest;
    store.update(editActiveRequest({ ...health, name: "First" }));
    const saving = saveActiveRequest(store);
    store.update(editActiveRequest({ ...health, name: "Second" }));
    stored(null);
    await saving;
    expect(store.get().drafts[health.id]?.name).toBe("Second");
  });

  it("appends a request the target does not hold, falling back to the first collection", async () => {
    const store = createUiStore(initialUiState("en"));
    const fromHistory = { ...store.get().activeRequest, id: "req-from-history" };
    store.update({ activeRequest: fromHistory, activeCollectionId: "gone" });
    await saveActiveRequest(store);
    expect(store.get().collections[0].requests.map((r) => r.id)).toEqual(["req-health", "req-create-item", "req-from-history"]);
  });

  it("does nothing without a collection, and a failure leaves the collections as they were", async () => {
    const store = createUiStore(initialUiState("en"));
    store.update({ collections: [] });
    const invoke = shell({});
    await saveActiveRequest(store);
    expect(invoke).not.toHaveBeenCalled();

    const withOne = createUiStore(initialUiState("en"));
    const before = withOne.get().collections;
    shell({ save_collection: () => Promise.reject({ code: "IO_ERROR", message: "I/O error: read-only" }) });
    await saveActiveRequest(withOne);
    expect(withOne.get().collections).toBe(before);
    expect(withOne.get().toast).toBe("Failed: I/O error: read-only");
  });
});

describe("baseline", () => {
  it("pins only with the request's own response, on that request, and clears", () => {
    const store = createUiStore(initialUiState("en"));
    const baselineOf = (id: string) => outcomeOf(store.get(), id).baseline;
    pinBaseline(store, "req-health", "{}");
    expect(baselineOf("req-health")).toBeNull();
    store.update(withOutcome("req-health", { response: { status: 404, statusText: "Not Found", finalUrl: "http://h/x" } as HttpResponseData }));
    pinBaseline(store, "req-create-item", "{}");
    expect(baselineOf("req-create-item")).toBeNull();
    pinBaseline(store, "req-health", "{\n}");
    expect(baselineOf("req-health")).toMatchObject({
      bodyFormatted: "{\n}",
      status: 404,
      statusText: "Not Found",
      finalUrl: "http://h/x",
      envName: "Dev",
    });
    expect(baselineOf("req-create-item")).toBeNull();
    clearBaseline(store, "req-health");
    expect(baselineOf("req-health")).toBeNull();
    expect(outcomeOf(store.get(), "req-health").response?.status).toBe(404);
  });
});

describe("copyActiveCurl", () => {
  afterEach(() => {
    delete window.__KORVESTA__;
  });

  it("asks the core for the masked command and copies it", async () => {
    const copied: string[] = [];
    stubClipboard(async (text) => void copied.push(text));
    const invoke = shell({ export_curl_command: () => "curl 'http://h/'" });
    const store = createUiStore(initialUiState("en"));
    expect(await copyActiveCurl(store)).toBe(true);
    expect(copied).toEqual(["curl 'http://h/'"]);
    expect(invoke.mock.calls[0][1]).toMatchObject({ maskSecrets: true, request: store.get().activeRequest });
  });

  it.each([
    { name: "export", exportFails: true, want: "Copy failed: Invalid URL: empty host" },
    { name: "clipboard", exportFails: false, want: "Copy failed: Write permission denied." },
  ])("shows a failure of the $name", async ({ exportFails, want }) => {
    stubClipboard(async () => Promise.reject(new Error("Write permission denied.")));
    shell({
      export_curl_command: () => (exportFails ? Promise.reject({ code: "INVALID_URL", message: "Invalid URL: empty host" }) : "curl"),
    });
    const store = createUiStore(initialUiState("en"));
    expect(await copyActiveCurl(store)).toBe(false);
    expect(store.get().toast).toBe(want);
  });
});

describe("applyExtractedVars", () => {
  beforeEach(() => resetPreview());

  it("updates or appends variables of the active profile and names them in the toast", async () => {
    const store = createUiStore(initialUiState("en"));
    await applyExtractedVars(store, [
      result(" apiToken ", "new-token"),
      result("userId", "42", { secret: true }),
      result("skipped", null),
      result("  ", "blank"),
    ]);
    const dev = store.get().environments.profiles[0];
    expect(dev.variables).toEqual([
      { key: "baseUrl", value: "http://127.0.0.1:9099", secret: false, enabled: true },
      { key: "apiToken", value: "new-token", secret: true, enabled: true },
      { key: "userId", value: "42", secret: true, enabled: true },
    ]);
    expect(store.get().toast).toBe("Applied 2 extracted var(s) → Dev");
  });

  it("keeps a secret variable secret when a plain result is applied to it", async () => {
    const store = createUiStore(initialUiState("en"));
    await applyExtractedVars(store, [result("apiToken", "fresh", { secret: false }), result("gone", "x", { matched: false })]);
    const vars = store.get().environments.profiles[0].variables;
    expect(vars.find((v) => v.key === "apiToken")).toEqual({ key: "apiToken", value: "fresh", secret: true, enabled: true });
    expect(vars.some((v) => v.key === "gone")).toBe(false);
  });

  it("does nothing without a kept result", async () => {
    const store = createUiStore(initialUiState("en"));
    const before = store.get();
    await applyExtractedVars(store, [result("x", null)]);
    expect(store.get()).toBe(before);
  });
});
