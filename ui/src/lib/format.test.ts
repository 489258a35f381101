import { describe, expect, it } from "vitest";
import { newRequestSpec, suggestVarName } from "./factory";
import { formatBytes, formatDuration, methodClass, statusClass } from "./format";

describe("formatters", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.00 MB"],
  ])("formatBytes(%d) = %s", (n, want) => expect(formatBytes(n)).toBe(want));

  it.each([
    [12, "12 ms"],
    [12.3456, "12.35 ms"],
    [12.5, "12.5 ms"],
    [999.999, "1000 ms"],
    [1000, "1.00 s"],
    [12345, "12.35 s"],
  ])("formatDuration(%d) = %s", (ms, want) => expect(formatDuration(ms)).toBe(want));

  it.each([
    ["get", "emerald"],
    ["POST", "indigo"],
    ["put", "amber"],
    ["PATCH", "amber"],
    ["delete", "rose"],
    ["OPTIONS", "sky"],
  ])("methodClass(%s) is %s", (method, colour) => expect(methodClass(method)).toContain(`text-${colour}-400`));

  it.each([
    [200, "text-emerald-400"],
    [299, "text-emerald-400"],
    [301, "text-sky-400"],
    [404, "text-amber-400"],
    [500, "text-rose-400"],
    [0, "text-rose-400"],
  ])("statusClass(%d) has %s", (status, cls) => expect(statusClass(status)).toContain(cls));

  it.each([
    ["$.data.items[0].id", "id"],
    ["$[0]", "extracted_val"],
    ["access_token", "access_token"],
    ["$..user_2", "user_2"],
  ])("suggestVarName(%s) = %s", (expr, want) => expect(suggestVarName(expr)).toBe(want));

  it("makes new requests with distinct ids even within one millisecond", () => {
    const ids = new Set(Array.from({ length: 50 }, () => newRequestSpec().id));
    expect(ids.size).toBe(50);
    const spec = newRequestSpec();
    expect(spec.id).toMatch(/^req-\d+-[a-z0-9]{4}$/);
    expect(spec).toMatchObject({ name: "New Request", method: "GET", url: "{{baseUrl}}/api/health", timeoutMs: 15000 });
  });
});
