import { interpolateRequestSpec } from "../lib/vars";
import { timeId } from "../lib/random";
import type { AssertionResult, EnvVariable, HistoryEntry, HttpRequestSpec, HttpResponseData } from "../types";
import { sleep } from "./state";

// How long a simulated request takes, and the least duration it reports.
const SIMULATED_LATENCY_MS = 90;
const MIN_DURATION_MS = 12;

function simulatedAssertions(request: HttpRequestSpec, durationMs: number): AssertionResult[] {
  return request.assertions
    .filter((rule) => rule.enabled)
    .map((rule) => {
      const isStatus = rule.kind === "status_equals";
      const actual = isStatus ? "200" : rule.kind === "duration_lt" ? `${durationMs}ms` : "ok";
      return {
        ruleId: rule.id,
        kind: rule.kind,
        target: rule.target,
        expected: rule.expected,
        actual,
        passed: isStatus ? rule.expected === "200" : true,
      };
    });
}

export interface SimulatedExchange {
  resolved: HttpRequestSpec;
  response: HttpResponseData;
}

export async function simulateExchange(request: HttpRequestSpec, variables: EnvVariable[]): Promise<SimulatedExchange> {
  const started = performance.now();
  const resolved = interpolateRequestSpec(request, variables);
  await sleep(SIMULATED_LATENCY_MS);
  const durationMs = Math.max(MIN_DURATION_MS, Math.round(performance.now() - started));
  const body = JSON.stringify(
    {
      status: "ok",
      previewMode: true,
      echo: { method: resolved.method, url: resolved.url, params: resolved.params },
      service: "korvesta-preview",
    },
    null,
    2,
  );
  const response: HttpResponseData = {
    status: 200,
    statusText: "OK",
    durationMs,
    sizeBytes: new TextEncoder().encode(body).length,
    headers: [
      { key: "content-type", value: "application/json", enabled: true },
      { key: "x-korvesta-mode", value: "browser-preview", enabled: true },
    ],
    body,
    contentType: "application/json",
    finalUrl: resolved.url,
    assertions: simulatedAssertions(request, durationMs),
    extractedVars: [],
    truncated: false,
  };
  return { resolved, response };
}

export function historyEntryFor(request: HttpRequestSpec, exchange: SimulatedExchange): HistoryEntry {
  return {
    id: timeId("hist-"),
    timestampMs: Date.now(),
    method: request.method,
    url: exchange.resolved.url,
    status: exchange.response.status,
    durationMs: exchange.response.durationMs,
    sizeBytes: exchange.response.sizeBytes,
    request: structuredClone(request),
  };
}
