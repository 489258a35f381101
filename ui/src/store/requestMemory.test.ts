import { describe, expect, it } from "vitest";
import type { HttpRequestSpec, HttpResponseData } from "../types";
import { editActiveRequest, hasUnsavedEdits, openRequest, outcomeOf, savedDraft, withOutcome } from "./requestMemory";
import { createUiStore } from "./uiStore";

function starter() {
  const store = createUiStore();
  const [health, create] = store.get().collections[0].requests;
  return { store, health, create };
}

// The same request with its object keys written in reverse order, as another writer may.
const reordered = (request: HttpRequestSpec) =>
  JSON.parse(JSON.stringify(request, (_k, v) => (v && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).reverse()) : v)));

describe("unsaved edits", () => {
  it("survive opening another request and coming back", () => {
    const { store, health, create } = starter();
    const edited = { ...health, url: "http://127.0.0.1:1/edited" };
    store.update(editActiveRequest(edited));
    store.update(openRequest(create));
    expect(store.get().activeRequest).toBe(create);
    expect(hasUnsavedEdits(store.get(), create.id)).toBe(false);
    store.update(openRequest(health));
    expect(store.get().activeRequest).toBe(edited);
    expect(hasUnsavedEdits(store.get(), health.id)).toBe(true);
  });

  it.each([
    { name: "the stored object itself", back: (r: HttpRequestSpec) => r },
    { name: "an equal copy", back: (r: HttpRequestSpec) => structuredClone(r) },
    { name: "an equal copy with its keys in another order", back: reordered },
  ])("lose their mark when edited back to the stored form: $name", ({ back }) => {
    const { store, health } = starter();
    store.update(editActiveRequest({ ...health, name: "Changed" }));
    store.update(editActiveRequest(back(health)));
    expect(hasUnsavedEdits(store.get(), health.id)).toBe(false);
  });

  it("mark a request stored in no collection as soon as it is opened", () => {
    const { store, health } = starter();
    const imported = { ...health, id: "parsed-1" };
    store.update(openRequest(imported));
    expect(store.get().drafts).toEqual({ "parsed-1": imported });
  });

  it("give way to a history record opened over them", () => {
    const { store, health } = starter();
    store.update(editActiveRequest({ ...health, url: "http://127.0.0.1:1/draft" }));
    const recorded = { ...health, url: "http://127.0.0.1:1/sent-earlier" };
    store.update(editActiveRequest(recorded));
    store.update(openRequest(health));
    expect(store.get().activeRequest).toBe(recorded);
  });

  it("are cleared by a save only when the saved version is still the latest", () => {
    const { store, health } = starter();
    const first = { ...health, name: "First" };
    store.update(editActiveRequest(first));
    store.update(savedDraft({ ...first }));
    expect(hasUnsavedEdits(store.get(), health.id)).toBe(true);
    store.update(savedDraft(first));
    expect(hasUnsavedEdits(store.get(), health.id)).toBe(false);
  });
});

describe("request outcomes", () => {
  it("belong each to their request; a never-sent one has none", () => {
    const { store, health, create } = starter();
    const ok = { status: 200 } as HttpResponseData;
    store.update(withOutcome(health.id, { response: ok }));
    store.update(withOutcome(health.id, { error: "Request timed out" }));
    expect(outcomeOf(store.get(), health.id)).toEqual({ response: ok, error: "Request timed out", baseline: null });
    expect(outcomeOf(store.get(), create.id)).toEqual({ response: null, error: null, baseline: null });
  });
});
