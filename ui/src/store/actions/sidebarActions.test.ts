import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { resetPreview } from "../../preview/backend";
import type { CollectionFile } from "../../types";
import { createUiStore, initialUiState } from "../uiStore";
import { chooseWorkspace, clearHistory, createCollection, createRequest, freeFileName, trashCollection } from "./sidebarActions";

const listed = (...fileNames: string[]) => fileNames.map((fileName) => ({ fileName }) as CollectionFile);

describe("freeFileName", () => {
  it.each([
    { name: "Orders", taken: [], want: "" },
    { name: "Orders", taken: ["orders.yaml"], want: "orders-2.yaml" },
    { name: "Orders", taken: ["orders.yaml", "orders-2.yaml"], want: "orders-3.yaml" },
    { name: "My API v2", taken: ["my-api-v2.yaml"], want: "my-api-v2-2.yaml" },
    { name: "!!!", taken: ["collection.yaml"], want: "" },
  ])("$name with $taken", ({ name, taken, want }) => {
    expect(freeFileName(name, listed(...taken))).toBe(want);
  });
});

describe("sidebar actions in the preview", () => {
  beforeEach(() => resetPreview());

  it("creates a trimmed collection with a sample request and makes it active", async () => {
    const store = createUiStore(initialUiState("en"));
    await createCollection(store, "  Payments  ");
    const s = store.get();
    const created = s.collections[1];
    expect(created).toMatchObject({ name: "Payments", fileName: "payments.yaml" });
    expect(created.id).toMatch(/^col-\d+-[a-z0-9]{4}$/);
    expect(created.requests.map((r) => r.name)).toEqual(["Sample Request"]);
    expect(s.activeCollectionId).toBe(created.id);
    expect(s.activeRequest.id).toBe(created.requests[0].id);
    expect(s.mode).toBe("http");
  });

  it("sends a free file name when the name's file is already listed", async () => {
    const store = createUiStore(initialUiState("en"));
    await createCollection(store, "Starter API");
    expect(store.get().collections.map((c) => c.fileName)).toEqual(["starter-api.yaml", "starter-api-2.yaml"]);
  });

  it("adds a request to a collection and opens it", async () => {
    const store = createUiStore(initialUiState("en"));
    store.update({ mode: "proxy" });
    await createRequest(store, "starter-api");
    const s = store.get();
    expect(s.collections[0].requests.map((r) => r.name)).toEqual(["Health Check", "Create Resource", "New Request"]);
    expect(s.activeRequest.name).toBe("New Request");
    expect(s.mode).toBe("http");
    await createRequest(store, "missing");
    expect(store.get().collections[0].requests).toHaveLength(3);
  });

  it("trashes by file name and names the file in the toast", async () => {
    const store = createUiStore(initialUiState("en"));
    await trashCollection(store, "starter-api.yaml");
    expect(store.get().collections).toEqual([]);
    expect(store.get().toast).toBe("Moved starter-api.yaml to OS Trash");
  });
});

describe("sidebar actions in the shell", () => {
  afterEach(() => {
    delete window.__KORVESTA__;
  });

  function shell(invoke: (cmd: string, args: Record<string, unknown>) => Promise<unknown>, folder: unknown = null) {
    window.__KORVESTA__ = {
      invoke: vi.fn(invoke),
      dialog: { open: vi.fn(async () => folder) },
    } as unknown as ShellBridge;
  }

  it("replaces a card whose file name the answer repeats instead of adding a second", async () => {
    shell(async (_cmd, args) => ({ ...(args.collection as CollectionFile), fileName: "starter-api.yaml" }));
    const store = createUiStore(initialUiState("en"));
    await createCollection(store, "Other");
    expect(store.get().collections.map((c) => c.name)).toEqual(["Other"]);
  });

  it.each([
    ["createCollection", (s: ReturnType<typeof createUiStore>) => createCollection(s, "X")],
    ["createRequest", (s: ReturnType<typeof createUiStore>) => createRequest(s, "starter-api")],
    ["trashCollection", (s: ReturnType<typeof createUiStore>) => trashCollection(s, "starter-api.yaml")],
    ["clearHistory", (s: ReturnType<typeof createUiStore>) => clearHistory(s)],
  ])("%s shows a failure as a toast and changes nothing", async (_name, act) => {
    shell(async () => Promise.reject({ code: "IO_ERROR", message: "I/O error: disk full" }));
    const store = createUiStore(initialUiState("en"));
    store.update({ history: [{ id: "h" } as never] });
    const before = store.get();
    await act(store);
    expect(store.get().toast).toBe("Failed: I/O error: disk full");
    expect(store.get().collections).toBe(before.collections);
    expect(store.get().history).toBe(before.history);
  });

  it("chooseWorkspace reloads from the chosen folder and records it in the settings", async () => {
    shell(
      async (cmd, args) => {
        expect([cmd, args]).toEqual(["init_workspace", { customPath: "/new/ws" }]);
        return { workspacePath: "/new/ws", collections: [], environments: { activeId: "x", profiles: [] } };
      },
      "/new/ws",
    );
    const store = createUiStore(initialUiState("en"));
    const activeRequest = store.get().activeRequest;
    await chooseWorkspace(store);
    const s = store.get();
    expect(s.workspacePath).toBe("/new/ws");
    expect(s.collections).toEqual([]);
    expect(s.settings.workspacePath).toBe("/new/ws");
    expect(s.activeRequest).toBe(activeRequest);
  });

  it("chooseWorkspace does nothing when no folder is chosen", async () => {
    shell(async () => {
      throw new Error("must not be called");
    });
    const store = createUiStore(initialUiState("en"));
    const before = store.get();
    await chooseWorkspace(store);
    expect(store.get()).toBe(before);
  });
});
