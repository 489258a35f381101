import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import type { CollectionFile } from "../../types";
import { createUiStore } from "../uiStore";
import { importCurl, importSpec } from "./importActions";

function shell(answers: Record<string, unknown>) {
  window.__KORVESTA__ = {
    invoke: vi.fn(async (cmd: string) => {
      const answer = answers[cmd];
      if (answer instanceof Error) throw { code: "INVALID_INPUT", message: answer.message };
      return answer;
    }),
  } as unknown as ShellBridge;
}

describe("import actions", () => {
  afterEach(() => {
    delete window.__KORVESTA__;
  });

  it("a spec import replaces the card with the stored file name and opens its first request", async () => {
    const store = createUiStore();
    const first = store.get().collections[0];
    const stored: CollectionFile = { ...first, id: "new", name: "Again", requests: [{ ...first.requests[1], id: "r9" }] };
    shell({ import_spec_collection: stored });
    store.update({ mode: "mock" });
    expect(await importSpec(store, "{}")).toBeNull();
    expect(store.get().collections).toEqual([stored]);
    expect(store.get().activeCollectionId).toBe("new");
    expect(store.get().activeRequest.id).toBe("r9");
    expect(store.get().mode).toBe("http");
    shell({ import_spec_collection: { ...stored, id: "other", fileName: "again-2.yaml", requests: [] } });
    await importSpec(store, "{}");
    expect(store.get().collections.map((c) => c.fileName)).toEqual([first.fileName, "again-2.yaml"]);
    expect(store.get().activeRequest.id).toBe("r9");
  });

  it("a cURL import becomes the active request; failures come back as text and change nothing", async () => {
    const store = createUiStore();
    const before = store.get();
    shell({ parse_curl_command: new Error("Invalid input: no URL found in cURL command") });
    expect(await importCurl(store, "curl")).toBe("Invalid input: no URL found in cURL command");
    expect(store.get()).toBe(before);
    shell({ parse_curl_command: { ...before.activeRequest, id: "parsed" } });
    store.update({ mode: "proxy" });
    expect(await importCurl(store, "curl h.io")).toBeNull();
    expect(store.get().activeRequest.id).toBe("parsed");
    expect(store.get().mode).toBe("http");
  });
});
