import { beforeEach, describe, expect, it } from "vitest";
import { resetPreview } from "../../preview/backend";
import type { ProxyTrafficEntry } from "../../types";
import { createUiStore } from "../uiStore";
import { clearProxyEntries, replayProxyEntry, replayedRequest, toggleProxy } from "./proxyActions";

const captured = (overrides: Partial<ProxyTrafficEntry> = {}): ProxyTrafficEntry => ({
  id: "e1",
  timestampMs: 1,
  method: "POST",
  url: "http://api.test/orders?x=1",
  status: 201,
  durationMs: 12,
  requestHeaders: [
    { key: "Authorization", value: "[REDACTED]", enabled: true },
    { key: "Host", value: "api.test", enabled: true },
    { key: "Proxy-Connection", value: "keep-alive", enabled: true },
    { key: "content-length", value: "7", enabled: true },
    { key: "Accept-Encoding", value: "gzip", enabled: true },
    { key: "X-Trace", value: "t-1", enabled: true },
    { key: "Cookie", value: "", enabled: true },
  ],
  responseHeaders: [],
  requestBodyPreview: '{"a":1}',
  responseBodyPreview: "",
  sizeBytes: 0,
  ...overrides,
});

const settings = { defaultTimeoutMs: 4200, followRedirects: false } as Parameters<typeof replayedRequest>[1];

describe("replayedRequest", () => {
  it("drops redacted and hop-by-hop headers and takes the settings' timeout and redirects", () => {
    const request = replayedRequest(captured(), settings, 77);
    expect(request).toMatchObject({
      id: "replay-77",
      name: "Replay POST",
      method: "POST",
      url: "http://api.test/orders?x=1",
      params: [],
      auth: { type: "none" },
      body: { mode: "raw", content: '{"a":1}', content_type: "application/json" },
      assertions: [],
      extractors: [],
      timeoutMs: 4200,
      followRedirects: false,
    });
    expect(request.headers.map((h) => h.key)).toEqual(["X-Trace", "Cookie"]);
  });

  it("has no body when nothing of the request body was captured", () => {
    expect(replayedRequest(captured({ requestBodyPreview: "" }), settings).body).toEqual({ mode: "none" });
  });
});

describe("replayProxyEntry", () => {
  it("opens the request in the workbench and leaves the collection alone", () => {
    const store = createUiStore();
    store.update({ mode: "proxy", activeCollectionId: "kept" });
    replayProxyEntry(store, captured(), "en");
    expect(store.get()).toMatchObject({ mode: "http", activeCollectionId: "kept" });
    expect(store.get().activeRequest.name).toBe("Replay POST");
    expect(store.get().toast).toBeNull();
  });

  it("warns when the body preview may have been cut", () => {
    const store = createUiStore();
    replayProxyEntry(store, captured({ requestBodyPreview: "é".repeat(4096) }), "en");
    expect(store.get().toast).toMatch(/may be cut/);
    const quiet = createUiStore();
    replayProxyEntry(quiet, captured({ requestBodyPreview: "x".repeat(8191) }), "en");
    expect(quiet.get().toast).toBeNull();
  });
});

describe("proxy start, stop and clear in the preview", () => {
  beforeEach(() => resetPreview());

  it("starts on the port and loads the entries, stops, clears", async () => {
    const store = createUiStore();
    await toggleProxy(store, 9123);
    expect(store.get().proxyStat).toEqual({ running: true, port: 9123, capturedCount: 1 });
    expect(store.get().proxyEntries).toHaveLength(1);
    await toggleProxy(store, 9123);
    expect(store.get().proxyStat.running).toBe(false);
    expect(await clearProxyEntries(store)).toBe(true);
    expect(store.get().proxyEntries).toEqual([]);
    expect(store.get().proxyStat.capturedCount).toBe(0);
  });
});
