import { beforeEach, describe, expect, it } from "vitest";
import { resetPreview } from "../../preview/backend";
import { en } from "../../i18n/en";
import type { HttpResponseData, ProxyTrafficEntry } from "../../types";
import { editActiveRequest, hasUnsavedEdits, openRequest, outcomeOf, savedDraft, withOutcome } from "../requestMemory";
import { createUiStore, initialUiState } from "../uiStore";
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
    const request = replayedRequest(captured(), settings, en, "replay-77");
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
    expect(replayedRequest(captured({ requestBodyPreview: "" }), settings, en).body).toEqual({ mode: "none" });
  });
});

describe("replayProxyEntry", () => {
  it("opens the request in the workbench and leaves the collection alone", () => {
    const store = createUiStore(initialUiState("en"));
    store.update({ mode: "proxy", activeCollectionId: "kept" });
    replayProxyEntry(store, captured());
    expect(store.get()).toMatchObject({ mode: "http", activeCollectionId: "kept" });
    expect(store.get().activeRequest.name).toBe("Replay POST");
    expect(store.get().toast).toBeNull();
  });

  it("reopens an entry's unsaved replay with its edits and answer, and replays it afresh once saved", () => {
    const store = createUiStore(initialUiState("en"));
    replayProxyEntry(store, captured());
    const first = store.get().activeRequest;
    expect(hasUnsavedEdits(store.get(), first.id)).toBe(true);
    const edited = { ...first, url: "http://api.test/orders?x=2" };
    store.update(editActiveRequest(edited));
    store.update(withOutcome(first.id, { response: { status: 503 } as HttpResponseData }));
    store.update(openRequest(store.get().collections[0].requests[0]));
    replayProxyEntry(store, captured({ id: "e2" }));
    expect(outcomeOf(store.get(), store.get().activeRequest.id).response).toBeNull();
    replayProxyEntry(store, captured());
    expect(store.get().activeRequest).toBe(edited);
    expect(outcomeOf(store.get(), edited.id).response?.status).toBe(503);

    store.update(savedDraft(edited));
    replayProxyEntry(store, captured());
    expect(store.get().activeRequest.url).toBe("http://api.test/orders?x=1");
  });

  it("warns when the body preview may have been cut", () => {
    const store = createUiStore(initialUiState("en"));
    replayProxyEntry(store, captured({ requestBodyPreview: "é".repeat(4096) }));
    expect(store.get().toast).toBe(en.proxyPreviewCut);
    const quiet = createUiStore(initialUiState("en"));
    replayProxyEntry(quiet, captured({ requestBodyPreview: "x".repeat(8191) }));
    expect(quiet.get().toast).toBeNull();
  });

  it("ignores a CONNECT entry: a tunnel holds no request to send again", () => {
    const store = createUiStore(initialUiState("en"));
    store.update({ mode: "proxy" });
    const before = store.get();
    replayProxyEntry(store, captured({ method: "CONNECT", url: "api.test:443", requestBodyPreview: "" }));
    expect(store.get()).toBe(before);
  });
});

describe("proxy start, stop and clear in the preview", () => {
  beforeEach(() => resetPreview());

  it("starts on the port and loads the entries, stops, clears", async () => {
    const store = createUiStore(initialUiState("en"));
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
