import { describe, expect, it, vi } from "vitest";
import type { MockHitPayload, ProxyTrafficEntry, WorkspaceSnapshot } from "../types";
import { STARTER_ENVIRONMENTS, UI_DEFAULT_SETTINGS } from "./samples";
import { requestStartupAnswersEarly, startUp, type StartupApi } from "./startup";
import { createUiStore, initialUiState } from "./uiStore";

const snapshot: WorkspaceSnapshot = {
  workspacePath: "/data/ws",
  collections: [
    {
      id: "c1",
      name: "Orders",
      fileName: "orders.yaml",
      description: "",
      requests: [{ ...initialUiState().activeRequest, id: "r1", name: "List" }],
    },
  ],
  environments: { ...STARTER_ENVIRONMENTS, activeId: "prod" },
};

function fakeApi(overrides: Partial<StartupApi> = {}) {
  const order: string[] = [];
  const unsubscribed: string[] = [];
  const handlers: { proxy?: (e: ProxyTrafficEntry) => void; mock?: (h: MockHitPayload) => void } = {};
  const api: StartupApi = {
    getAppInfo: async () => ({ name: "Korvesta", version: "0.2.1", identifier: "id", workspacePath: "/data/ws" }),
    getSettings: async () => ({ ...UI_DEFAULT_SETTINGS, mockPort: 9100 }),
    initWorkspace: async () => structuredClone(snapshot),
    proxyStatus: async () => ({ running: true, port: 8899, capturedCount: 3 }),
    mockStatus: async () => ({ running: false, port: 9100, rules: initialUiState().mockStat.rules }),
    listHistory: async () => [],
    subscribeProxyEntries: async (handler) => {
      order.push("proxy-entry");
      handlers.proxy = handler;
      return () => unsubscribed.push("proxy-entry");
    },
    subscribeMockHits: async (handler) => {
      order.push("mock-hit");
      handlers.mock = handler;
      return () => unsubscribed.push("mock-hit");
    },
    ...overrides,
  };
  return { api, order, unsubscribed, handlers };
}

describe("start-up", () => {
  it("applies every answer, then subscribes proxy-entry before mock-hit", async () => {
    const store = createUiStore(initialUiState("en"));
    const { api, order } = fakeApi();
    await startUp(store, api).done;
    const s = store.get();
    expect(s.appInfo?.workspacePath).toBe("/data/ws");
    expect(s.settings.mockPort).toBe(9100);
    expect(s.workspacePath).toBe("/data/ws");
    expect(s.collections.map((c) => c.id)).toEqual(["c1"]);
    expect(s.environments.activeId).toBe("prod");
    expect(s.proxyStat.capturedCount).toBe(3);
    expect(s.activeCollectionId).toBe("c1");
    expect(s.activeRequest.id).toBe("r1");
    expect(order).toEqual(["proxy-entry", "mock-hit"]);
  });

  it("applies nothing and subscribes nothing when one call fails", async () => {
    const store = createUiStore(initialUiState("en"));
    const before = store.get();
    const { api, order } = fakeApi({
      initWorkspace: () => Promise.reject({ code: "WORKSPACE_ERROR", message: "Workspace error: folder is read-only" }),
    });
    await startUp(store, api).done;
    const s = store.get();
    expect(s.collections).toBe(before.collections);
    expect(s.appInfo).toBeNull();
    expect(s.proxyStat).toBe(before.proxyStat);
    expect(s.toast).toBe("Failed: Workspace error: folder is read-only");
    expect(order).toEqual([]);
  });

  it("keeps the initial selection for a workspace without collections", async () => {
    const store = createUiStore(initialUiState("en"));
    const { api } = fakeApi({ initWorkspace: async () => ({ ...snapshot, collections: [] }) });
    await startUp(store, api).done;
    expect(store.get().activeCollectionId).toBe("starter-api");
    expect(store.get().activeRequest.id).toBe("req-health");
  });

  it("applies nothing when torn down before the answers arrive", async () => {
    const store = createUiStore(initialUiState("en"));
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { api, order } = fakeApi({ listHistory: () => gate.then(() => []) });
    const startup = startUp(store, api);
    startup.teardown();
    release();
    await startup.done;
    expect(store.get().appInfo).toBeNull();
    expect(store.get().toast).toBeNull();
    expect(order).toEqual([]);
  });

  it("ends a subscription that completes after teardown", async () => {
    const store = createUiStore(initialUiState("en"));
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { api, unsubscribed, order } = fakeApi();
    const slowProxy: StartupApi["subscribeProxyEntries"] = async (handler) => {
      await gate;
      return api.subscribeProxyEntries(handler);
    };
    const startup = startUp(store, { ...api, subscribeProxyEntries: slowProxy });
    await vi.waitFor(() => expect(store.get().appInfo).not.toBeNull());
    startup.teardown();
    release();
    await startup.done;
    expect(unsubscribed).toEqual(["proxy-entry"]);
    expect(order).toEqual(["proxy-entry"]);
  });

  it("batches events into the store and ends both subscriptions on teardown", async () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame"] });
    try {
      const store = createUiStore(initialUiState("en"));
      const { api, handlers, unsubscribed } = fakeApi();
      const startup = startUp(store, api);
      await startup.done;
      const entry = (id: string) => ({ id }) as ProxyTrafficEntry;
      handlers.proxy!(entry("p1"));
      handlers.proxy!(entry("p2"));
      handlers.mock!({ ruleId: "mock-items", hitCount: 1 });
      handlers.mock!({ ruleId: "mock-items", hitCount: 2 });
      expect(store.get().proxyEntries).toEqual([]);
      vi.advanceTimersToNextFrame();
      expect(store.get().proxyEntries.map((e) => e.id)).toEqual(["p2", "p1"]);
      expect(store.get().mockStat.rules.map((r) => r.hitCount)).toEqual([0, 2]);
      startup.teardown();
      expect(unsubscribed).toEqual(["proxy-entry", "mock-hit"]);
      handlers.proxy!(entry("late"));
      vi.advanceTimersToNextFrame();
      expect(store.get().proxyEntries).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("the first start-up takes the answers sent before the first render; a later one asks again", async () => {
    let calls = 0;
    const { api } = fakeApi({ initWorkspace: async () => (calls++, structuredClone(snapshot)) });
    requestStartupAnswersEarly(api);
    expect(calls).toBe(1);
    const first = createUiStore(initialUiState("en"));
    await startUp(first, api).done;
    expect(first.get().collections.map((c) => c.id)).toEqual(["c1"]);
    expect(calls).toBe(1);
    await startUp(createUiStore(initialUiState("en")), api).done;
    expect(calls).toBe(2);
  });

  it("an early failure is shown by the start-up that takes it, and nothing is applied", async () => {
    const { api, order } = fakeApi({ listHistory: () => Promise.reject("history is gone") });
    requestStartupAnswersEarly(api);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const store = createUiStore(initialUiState("en"));
    await startUp(store, api).done;
    expect(store.get().toast).toBe("Failed: history is gone");
    expect(store.get().appInfo).toBeNull();
    expect(order).toEqual([]);
  });
});
