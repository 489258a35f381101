import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { resetPreview } from "../../preview/backend";
import type { ExtractedVarResult, HttpResponseData } from "../../types";
import { createUiStore } from "../uiStore";
import { applyExtractedVars } from "./environmentActions";
import { sendHttp } from "./requestActions";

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
    const store = createUiStore();
    const pending = sendHttp(store);
    expect(store.get().httpLoading).toBe(true);
    await pending;
    const s = store.get();
    expect(s.httpLoading).toBe(false);
    expect(s.response?.status).toBe(200);
    expect(s.history.map((h) => h.url)).toEqual(["http://127.0.0.1:9099/api/health"]);
  });

  it("shows a failure as the send's error and keeps the last response", async () => {
    const store = createUiStore();
    const last = { status: 201 } as HttpResponseData;
    store.update({ response: last });
    window.__KORVESTA__ = {
      invoke: vi.fn(async () => Promise.reject({ code: "INVALID_URL", message: "Invalid URL: empty host" })),
    } as unknown as ShellBridge;
    await sendHttp(store);
    expect(store.get()).toMatchObject({ httpError: "Invalid URL: empty host", httpLoading: false, response: last });
  });
});

describe("applyExtractedVars", () => {
  beforeEach(() => resetPreview());

  it("updates or appends variables of the active profile and names them in the toast", async () => {
    const store = createUiStore();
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

  it("does nothing without a kept result", async () => {
    const store = createUiStore();
    const before = store.get();
    await applyExtractedVars(store, [result("x", null)]);
    expect(store.get()).toBe(before);
  });
});
