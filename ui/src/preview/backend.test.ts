import { beforeEach, describe, expect, it, vi } from "vitest";
import { STARTER_COLLECTION, STARTER_ENVIRONMENTS } from "../store/samples";
import type { BenchmarkProgress, CollectionFile, HistoryEntry, HttpResponseData, StreamFrame } from "../types";
import { previewInvoke, resetPreview } from "./backend";

const call = <T>(cmd: string, args: Record<string, unknown> = {}) => previewInvoke(cmd, args) as Promise<T>;
const devVars = STARTER_ENVIRONMENTS.profiles[0].variables;

describe("browser preview backend", () => {
  beforeEach(() => resetPreview());

  it("answers a send with the echo body and puts it at the top of the history", async () => {
    const request = STARTER_COLLECTION.requests[0];
    const started = Date.now();
    const response = await call<HttpResponseData>("send_http_request", { request, envVariables: devVars });
    expect(Date.now() - started).toBeGreaterThanOrEqual(85);
    expect(response.status).toBe(200);
    expect(response.durationMs).toBeGreaterThanOrEqual(12);
    expect(JSON.parse(response.body)).toEqual({
      status: "ok",
      previewMode: true,
      echo: { method: "GET", url: "http://127.0.0.1:9099/api/health", params: [] },
      service: "korvesta-preview",
    });
    expect(response.sizeBytes).toBe(new TextEncoder().encode(response.body).length);
    expect(response.assertions.map((a) => [a.ruleId, a.actual, a.passed])).toEqual([
      ["a1", "200", true],
      ["a2", "ok", true],
    ]);
    const [entry] = await call<HistoryEntry[]>("list_history");
    expect(entry).toMatchObject({ method: "GET", url: "http://127.0.0.1:9099/api/health", status: 200 });
    expect(entry.request.url).toBe("{{baseUrl}}/api/health");
  });

  it("hands out copies, never its own state", async () => {
    const snapshot = await call<{ collections: CollectionFile[] }>("init_workspace", { customPath: "/ignored" });
    snapshot.collections[0].name = "changed";
    const again = await call<{ workspacePath: string; collections: CollectionFile[] }>("init_workspace");
    expect(again.collections[0].name).toBe("Starter API");
    expect(again.workspacePath).toBe("./korvesta-preview-workspace");
  });

  it.each([
    { name: "Payments API", fileName: "", want: "payments-api.yaml" },
    { name: "Orders", fileName: "custom.yaml", want: "custom.yaml" },
    { name: "!!!", fileName: "", want: "-.yaml" },
  ])("stores $name as $want", async ({ name, fileName, want }) => {
    const stored = await call<CollectionFile>("save_collection", {
      collection: { id: "c-new", name, fileName, description: "", requests: [] },
    });
    expect(stored.fileName).toBe(want);
    const { collections } = await call<{ collections: CollectionFile[] }>("init_workspace");
    expect(collections.map((c) => c.id)).toEqual(["starter-api", "c-new"]);
  });

  it("replaces a saved collection with the same id and trashes by file name", async () => {
    await call("save_collection", { collection: { ...STARTER_COLLECTION, name: "Renamed" } });
    let { collections } = await call<{ collections: CollectionFile[] }>("init_workspace");
    expect(collections.map((c) => c.name)).toEqual(["Renamed"]);
    await call("trash_collection", { fileName: "starter-api.yaml" });
    ({ collections } = await call<{ collections: CollectionFile[] }>("init_workspace"));
    expect(collections).toEqual([]);
  });

  it("adds one sample proxy entry however often the proxy starts", async () => {
    expect(await call("proxy_start", { port: 8898 })).toEqual({ running: true, port: 8898, capturedCount: 1 });
    await call("proxy_stop");
    expect(await call("proxy_start", { port: 8898 })).toMatchObject({ capturedCount: 1 });
    const [entry] = await call<{ url: string; requestHeaders: unknown[] }[]>("proxy_list_entries");
    expect(entry.url).toBe("http://127.0.0.1:9099/api/health");
    expect(await call("proxy_clear_entries")).toEqual({ running: true, port: 8898, capturedCount: 0 });
  });

  it("runs the mock server state", async () => {
    expect(await call("mock_start", { port: 9200 })).toMatchObject({ running: true, port: 9200 });
    const status = await call<{ rules: unknown[] }>("mock_update_rules", { rules: [] });
    expect(status.rules).toEqual([]);
    expect(await call("mock_stop")).toEqual({ running: false, port: 9200, rules: [] });
  });

  it.each(["ws", "sse"] as const)("%s connect delivers one connected frame at once", async (protocol) => {
    const frames: StreamFrame[] = [];
    const id = await call<string>(`${protocol}_connect`, {
      url: "ws://127.0.0.1:1/x",
      method: "GET",
      headers: [],
      body: null,
      onFrame: (f: StreamFrame) => frames.push(f),
    });
    expect(id).toMatch(new RegExp(`^preview-${protocol}-\\d+`));
    expect(frames).toHaveLength(1);
    expect(frames[0]).toMatchObject({
      sessionId: id,
      protocol,
      direction: "sys",
      eventType: "connected",
      payload: `[Browser Preview] Simulated ${protocol.toUpperCase()} connected to ws://127.0.0.1:1/x`,
    });
  });

  it("answers the settings, app info and unknown commands", async () => {
    expect(await call("get_app_info")).toMatchObject({ name: "Korvesta", version: "0.2.1" });
    const settings = await call<{ workspacePath: string }>("get_settings");
    expect(settings.workspacePath).toBe("./korvesta-workspace");
    expect(await call("save_settings", { settings: { ...settings, mockPort: 1 } })).toMatchObject({ mockPort: 1 });
    expect(await call("get_settings")).toMatchObject({ mockPort: 9099 });
    expect(await call("ws_send", { sessionId: "s", payload: "x" })).toBeNull();
  });

  it("imports a spec as an empty collection", async () => {
    const imported = await call<CollectionFile>("import_spec_collection", { rawSpec: "openapi: 3.0.0" });
    expect(imported).toMatchObject({ name: "Imported Spec", description: "Imported in preview mode", requests: [] });
    expect(imported.fileName).toMatch(/^imported-\d+-[a-z0-9]{4}\.yaml$/);
  });
});

async function benchmark(totalRequests: number) {
  vi.useFakeTimers();
  try {
    const progress: BenchmarkProgress[] = [];
    const pending = call<Record<string, unknown>>("run_benchmark", {
      config: { request: STARTER_COLLECTION.requests[0], concurrency: 8, totalRequests, envVariables: [] },
      onProgress: (p: BenchmarkProgress) => progress.push(p),
    });
    await vi.runAllTimersAsync();
    return { progress, report: await pending };
  } finally {
    vi.useRealTimers();
  }
}

describe("preview benchmark", () => {
  it("reports at most six progress messages and a single 200 bucket for 2000 requests", async () => {
    const { progress, report } = await benchmark(5000);
    expect(progress.length).toBeLessThanOrEqual(6);
    expect(progress.map((p) => p.completed)).toEqual([400, 800, 1200, 1600, 2000]);
    expect(progress[4]).toMatchObject({ total: 2000, succeeded: 2000, failed: 0, elapsedMs: 6000, currentQps: 333.33 });
    expect(report).toMatchObject({
      cancelled: false,
      totalRequests: 2000,
      completed: 2000,
      elapsedMs: 6000,
      qps: 333.33,
      minMs: 8,
      maxMs: 33.2,
      statusHistogram: { "200": 2000 },
    });
  });

  it("clamps to one request and reports it", async () => {
    const { progress, report } = await benchmark(0);
    expect(progress).toHaveLength(1);
    expect(report).toMatchObject({ totalRequests: 1, elapsedMs: 50, qps: 20, p50Ms: 9.4, p99Ms: 9.4 });
  });
});
