import { evalJsonPath, type JsonValue } from "../lib/jsonPath";
import { timeId } from "../lib/random";
import { BULLET_MASK, maskSecretValues } from "../lib/vars";
import type {
  CollectionFile,
  CollectionRunReport,
  CollectionRunRequest,
  CollectionRunStepResult,
  EnvVariable,
  ExtractedVarResult,
  HttpResponseData,
  ResponseExtractor,
} from "../types";
import { escapeXml, markdownCell } from "./escape";
import { simulateExchange } from "./send";
import { sleep } from "./state";

// Longest pause the preview makes between two steps.
const MAX_STEP_DELAY_MS = 2000;
// Characters of the body kept as a step's preview.
const PREVIEW_CHARS = 500;

function extractValue(extractor: ResponseExtractor, response: HttpResponseData): string | null {
  const expression = extractor.expression.trim();
  if (extractor.source === "json_path") {
    let parsed: JsonValue;
    try {
      parsed = JSON.parse(response.body) as JsonValue;
    } catch {
      return null;
    }
    const result = evalJsonPath(parsed, expression);
    if (!result.ok || result.matches.length === 0) return null;
    const first = result.matches[0];
    return typeof first === "string" ? first : JSON.stringify(first);
  }
  if (extractor.source === "header") {
    const header = response.headers.find((h) => h.key.toLowerCase() === expression.toLowerCase());
    return header ? header.value : null;
  }
  return null;
}

function runExtractors(extractors: ResponseExtractor[], response: HttpResponseData, vars: EnvVariable[]) {
  const results: ExtractedVarResult[] = [];
  for (const extractor of extractors) {
    if (!extractor.enabled || extractor.expression.trim() === "") continue;
    const value = extractValue(extractor, response);
    const target = extractor.targetVar.trim();
    if (value !== null && target !== "") {
      const existing = vars.find((v) => v.key.trim() === target);
      if (existing) existing.value = value;
      else vars.push({ key: target, value, secret: extractor.secret, enabled: true });
    }
    results.push({
      extractorId: extractor.id,
      name: extractor.name,
      targetVar: extractor.targetVar,
      source: extractor.source,
      expression: extractor.expression,
      value: value !== null && extractor.secret ? BULLET_MASK : value,
      secret: extractor.secret,
      matched: value !== null,
      error: null,
    });
  }
  return results;
}

function markdownReport(name: string, steps: CollectionRunStepResult[], passed: number, total: number): string {
  const rows = steps.map((s) =>
    [
      String(s.stepIndex + 1),
      markdownCell(s.method),
      markdownCell(s.requestName),
      s.status === null ? "ERR" : String(s.status),
      `${s.durationMs} ms`,
      s.passed ? "**PASS**" : "**FAIL**",
    ].join(" | "),
  );
  return [
    `# Korvesta Collection Run Report — ${name}`,
    "",
    `- **Steps**: ${passed}/${total} passed`,
    "",
    "| # | Method | Name | Status | Latency | Result |",
    "|---|---|---|---|---|---|",
    ...rows.map((row) => `| ${row} |`),
    "",
  ].join("\n");
}

function junitXml(name: string, tests: number, failures: number): string {
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<testsuites name="Korvesta" tests="${tests}" failures="${failures}">`,
    `  <testsuite name="${escapeXml(name)}" tests="${tests}" failures="${failures}"></testsuite>`,
    "</testsuites>",
    "",
  ].join("\n");
}

export async function simulateRun(run: CollectionRunRequest, collections: CollectionFile[]): Promise<CollectionRunReport> {
  const started = performance.now();
  const stored = collections.find((c) => c.id === run.collectionId);
  let requests = run.requests?.length ? run.requests : (stored?.requests ?? []);
  const selected = run.selectedRequestIds ?? [];
  if (selected.length > 0) requests = requests.filter((r) => selected.includes(r.id));
  const vars: EnvVariable[] = structuredClone(run.envVariables ?? []);
  const steps: CollectionRunStepResult[] = [];
  for (const [index, request] of requests.entries()) {
    if (index > 0 && run.delayMs > 0) await sleep(Math.min(run.delayMs, MAX_STEP_DELAY_MS));
    const { resolved, response } = await simulateExchange(request, vars);
    // Secrets the request was sent with stay masked even when an extractor replaces them.
    const sentVars = structuredClone(vars);
    const extractedVars = runExtractors(request.extractors, response, vars);
    const maskVars = [...sentVars, ...vars];
    const passed =
      response.assertions.length === 0 ? response.status < 400 : response.assertions.every((a) => a.passed);
    steps.push({
      stepIndex: index,
      requestId: request.id,
      requestName: request.name,
      method: request.method,
      resolvedUrl: maskSecretValues(resolved.url, maskVars),
      status: response.status,
      statusText: response.statusText,
      durationMs: response.durationMs,
      sizeBytes: response.sizeBytes,
      passed,
      error: null,
      assertions: response.assertions,
      extractedVars,
      responsePreview: maskSecretValues(response.body.slice(0, PREVIEW_CHARS), maskVars),
    });
    if (!passed && run.stopOnFailure) break;
  }
  const name = run.collectionName || stored?.name || run.collectionId;
  const passedSteps = steps.filter((s) => s.passed).length;
  const failedSteps = steps.length - passedSteps;
  const assertions = steps.flatMap((s) => s.assertions);
  return {
    runId: timeId("preview-run-"),
    collectionId: run.collectionId,
    collectionName: name,
    cancelled: false,
    totalSteps: requests.length,
    executedSteps: steps.length,
    passedSteps,
    failedSteps,
    totalAssertions: assertions.length,
    passedAssertions: assertions.filter((a) => a.passed).length,
    totalDurationMs: Math.max(1, Math.round(performance.now() - started)),
    steps,
    finalVars: vars,
    markdownReport: markdownReport(name, steps, passedSteps, requests.length),
    junitXml: junitXml(name, steps.length, failedSteps),
  };
}
