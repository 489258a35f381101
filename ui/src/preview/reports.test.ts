import { describe, expect, it } from "vitest";
import { STARTER_COLLECTION } from "../store/samples";
import type { CollectionFile, CollectionRunRequest } from "../types";
import { simulateExport } from "./export";
import { simulateRun } from "./run";

const tricky: CollectionFile = {
  ...STARTER_COLLECTION,
  id: "c-x",
  name: 'A|B <"&">',
  requests: [{ ...STARTER_COLLECTION.requests[0], name: "Get: a|b" }],
};

const runRequest = (extra: Partial<CollectionRunRequest>): CollectionRunRequest => ({
  collectionId: "starter-api",
  collectionName: "",
  requests: [],
  selectedRequestIds: [],
  envVariables: [
    { key: "baseUrl", value: "http://127.0.0.1:9", secret: false, enabled: true },
    { key: "apiToken", value: "tok-123", secret: true, enabled: true },
  ],
  delayMs: 0,
  stopOnFailure: false,
  persistExtractedVars: false,
  ...extra,
});

describe("preview collection run", () => {
  it("runs the stored requests, extracts values and masks secrets", async () => {
    const withExtractors = structuredClone(STARTER_COLLECTION);
    withExtractors.requests[0].url = "{{baseUrl}}/api/health?t={{apiToken}}";
    withExtractors.requests[0].extractors = [
      { id: "e1", enabled: true, name: "svc", source: "json_path", expression: "$.service", targetVar: "svc", secret: false },
      { id: "e2", enabled: true, name: "mode", source: "header", expression: " X-Korvesta-Mode ", targetVar: "apiToken", secret: true },
      { id: "e3", enabled: true, name: "rx", source: "regex", expression: "ok", targetVar: "rx", secret: false },
      { id: "e4", enabled: true, name: "blank", source: "json_path", expression: "  ", targetVar: "b", secret: false },
    ];
    const report = await simulateRun(runRequest({}), [withExtractors]);
    expect(report).toMatchObject({ collectionName: "Starter API", totalSteps: 2, executedSteps: 2, passedSteps: 2, failedSteps: 0, totalAssertions: 3, passedAssertions: 3 });
    const [first] = report.steps;
    expect(first.resolvedUrl).toBe("http://127.0.0.1:9/api/health?t=••••••••");
    expect(first.extractedVars.map((x) => [x.extractorId, x.value, x.matched])).toEqual([
      ["e1", "korvesta-preview", true],
      ["e2", "••••••••", true],
      ["e3", null, false],
    ]);
    expect(report.finalVars).toEqual([
      { key: "baseUrl", value: "http://127.0.0.1:9", secret: false, enabled: true },
      { key: "apiToken", value: "browser-preview", secret: true, enabled: true },
      { key: "svc", value: "korvesta-preview", secret: false, enabled: true },
    ]);
    expect(report.runId).toMatch(/^preview-run-\d+/);
    expect(report.markdownReport).toContain("- **Steps**: 2/2 passed");
    expect(report.markdownReport).toContain("| 1 | GET | Health Check | 200 |");
  });

  it("keeps only selected requests and stops on the first failure when asked", async () => {
    const failing = structuredClone(STARTER_COLLECTION);
    failing.requests[0].assertions = [{ id: "s", kind: "status_equals", target: "", expected: "201", enabled: true }];
    const report = await simulateRun(runRequest({ stopOnFailure: true }), [failing]);
    expect(report).toMatchObject({ totalSteps: 2, executedSteps: 1, failedSteps: 1 });
    const selected = await simulateRun(runRequest({ selectedRequestIds: ["req-create-item"] }), [failing]);
    expect(selected.steps.map((s) => s.requestId)).toEqual(["req-create-item"]);
  });

  it("escapes the collection name in both reports", async () => {
    const report = await simulateRun(runRequest({ collectionId: "c-x" }), [tricky]);
    expect(report.junitXml).toContain('<testsuite name="A|B &lt;&quot;&amp;&quot;&gt;" tests="1" failures="0"></testsuite>');
    expect(report.junitXml).toContain('<testsuites name="Korvesta" tests="1" failures="0">');
    expect(report.markdownReport).toContain("| 1 | GET | Get: a\\|b | 200 |");
  });
});

describe("preview export", () => {
  it.each([
    { format: "markdown", file: "a-b-.md", mime: "text/markdown", part: "# A|B <\"&\">\n\n> Mask secrets: ON\n\n## 1. Get: a|b\n\n```http\nGET {{baseUrl}}/api/health\n```" },
    { format: "open_api30", file: "a-b-.openapi.yaml", mime: "application/yaml", part: 'openapi: 3.0.3\ninfo:\n  title: "A|B <\\"&\\">"\n  version: 1.0.0\npaths:\n  "/get:-a|b":\n    get:\n      summary: "Get: a|b"\n' },
    { format: "postman_v21", file: "a-b-.postman_collection.json", mime: "application/json", part: '"_postman_id": "c-x"' },
  ] as const)("$format", ({ format, file, mime, part }) => {
    const result = simulateExport([], "c-x", format, true, tricky);
    expect(result).toMatchObject({ format, suggestedFilename: file, mimeType: mime });
    expect(result.content).toContain(part);
  });

  it("falls back to the first stored collection, then to an empty one", () => {
    expect(simulateExport([STARTER_COLLECTION], "missing", "postman_v21", false).suggestedFilename).toBe(
      "starter-api.postman_collection.json",
    );
    const empty = simulateExport([], "missing", "markdown", false);
    expect(empty).toMatchObject({ suggestedFilename: "collection.md", content: "# Collection\n\n> Mask secrets: OFF\n" });
    const doc = JSON.parse(simulateExport([STARTER_COLLECTION], "starter-api", "postman_v21", false).content);
    expect(doc.item[1]).toEqual({ name: "Create Resource", request: { method: "POST", url: { raw: "{{baseUrl}}/api/items" } } });
  });
});
