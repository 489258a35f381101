import type { HttpRequestSpec } from "../types";
import { timeId } from "./random";

export const DEFAULT_TIMEOUT_MS = 15000;

export function newRequestSpec(name = "New Request"): HttpRequestSpec {
  return {
    id: timeId("req-"),
    name,
    method: "GET",
    url: "{{baseUrl}}/api/health",
    params: [],
    headers: [{ key: "Accept", value: "application/json", enabled: true }],
    auth: { type: "none" },
    body: { mode: "none" },
    assertions: [],
    extractors: [],
    timeoutMs: DEFAULT_TIMEOUT_MS,
    followRedirects: true,
  };
}

export function suggestVarName(expression: string): string {
  const names = expression.match(/[A-Za-z_][A-Za-z0-9_]*/g);
  return names ? names[names.length - 1] : "extracted_val";
}
