import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en } from "../../i18n/en";
import { LARGE_TEXT_LIMIT } from "../../lib/responseText";
import type { ExtractedVarResult, HttpResponseData } from "../../types";
import { ResponseInspector, type ResponseInspectorProps } from "./ResponseInspector";

const BODY = JSON.stringify({ data: { items: [{ id: 1, note: "Error here" }, { id: 2, note: "fine" }] }, token: "t" });

const response = (patch: Partial<HttpResponseData> = {}): HttpResponseData => ({
  status: 200,
  statusText: "OK",
  durationMs: 12,
  sizeBytes: BODY.length,
  headers: [{ key: "content-type", value: "application/json", enabled: true }],
  body: BODY,
  contentType: "application/json",
  finalUrl: "http://h/",
  assertions: [],
  extractedVars: [],
  truncated: false,
  ...patch,
});

function renderInspector(patch: Partial<ResponseInspectorProps> = {}) {
  const props: ResponseInspectorProps = {
    t: en,
    response: response(),
    httpError: null,
    httpLoading: false,
    baseline: null,
    activeEnvName: "Dev",
    autoApplyExtractors: false,
    onPinBaseline: vi.fn(),
    onClearBaseline: vi.fn(),
    onAddExtractor: vi.fn(),
    onApplyExtractedVars: vi.fn(),
    onSetAutoApply: vi.fn(),
    ...patch,
  };
  const view = render(<ResponseInspector {...props} />);
  return { props, view };
}

const shownText = () => screen.getByTestId("body-text").textContent;
const filter = (text: string) => fireEvent.change(screen.getByPlaceholderText(en.jsonPathPlaceholder), { target: { value: text } });

describe("ResponseInspector", () => {
  afterEach(cleanup);

  it.each([
    { patch: { httpLoading: true }, text: "Sending…" },
    { patch: { httpError: "Invalid URL: empty host" }, text: "Invalid URL: empty host" },
    { patch: { response: null }, text: en.noResponseYet },
  ])("shows $text first", ({ patch, text }) => {
    renderInspector({ response: response(), ...patch });
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByTestId("body-text")).toBeNull();
  });

  // Filtering runs in slices between frames, so its result may come a little later.
  it("filters with JSONPath, badges the result and offers it as an extractor", async () => {
    const { props } = renderInspector();
    expect(screen.queryByTestId("jsonpath-badge")).toBeNull();
    filter(" $.data.items[*].id ");
    await waitFor(() => expect(screen.getByTestId("jsonpath-badge").textContent).toBe("2 matches"));
    expect(shownText()).toBe("[\n  1,\n  2\n]");
    fireEvent.click(screen.getByRole("button", { name: en.addAsExtractor }));
    expect(props.onAddExtractor).toHaveBeenCalledWith("$.data.items[*].id", "id");
  });

  it("an invalid filter shows the whole body and no extractor button", async () => {
    renderInspector();
    filter("$.data[x]");
    await waitFor(() => expect(screen.getByTestId("jsonpath-badge").textContent).toBe(en.jsonPathInvalid));
    expect(shownText()).toContain('"token": "t"');
    expect(screen.queryByRole("button", { name: en.addAsExtractor })).toBeNull();
  });

  it("searches the filter's result line by line in any case", async () => {
    renderInspector();
    filter("$.data.items");
    fireEvent.change(screen.getByPlaceholderText(en.searchBody), { target: { value: "ERROR" } });
    await waitFor(() => expect(shownText()).toBe('    "note": "Error here"'));
  });

  it("shows a plain body unchanged without the filter bar", () => {
    renderInspector({ response: response({ body: "<html>", contentType: "text/html" }) });
    expect(screen.queryByPlaceholderText(en.jsonPathPlaceholder)).toBeNull();
    expect(shownText()).toBe("<html>");
  });

  it.each([
    { length: LARGE_TEXT_LIMIT, guarded: false },
    { length: LARGE_TEXT_LIMIT + 1, guarded: true },
  ])("guards a body of $length characters", ({ length, guarded }) => {
    const { view, props } = renderInspector({ response: response({ body: "x".repeat(length), truncated: true }) });
    expect(screen.getByText(en.bodyStreamTruncated)).toBeTruthy();
    expect(Boolean(screen.queryByTestId("large-body-guard"))).toBe(guarded);
    expect(shownText()).toHaveLength(LARGE_TEXT_LIMIT);
    if (!guarded) return;
    fireEvent.click(screen.getByRole("button", { name: en.showFullBody }));
    expect(shownText()).toHaveLength(length);
    // A new response starts cut again.
    view.rerender(<ResponseInspector {...props} response={response({ body: "y".repeat(length) })} />);
    expect(shownText()).toHaveLength(LARGE_TEXT_LIMIT);
  });

  it("shows extracted values as chips and applies the matched ones", () => {
    const result = (targetVar: string, value: string | null, secret = false): ExtractedVarResult => ({
      extractorId: targetVar,
      name: "named",
      targetVar,
      source: "json_path",
      expression: "$.x",
      value,
      secret,
      matched: value !== null,
      error: null,
    });
    const vars = [result("token", "t"), result("pw", "hidden", true), result("", null)];
    const { props } = renderInspector({ response: response({ extractedVars: vars }) });
    expect(screen.getAllByTestId("extracted-chip").map((c) => c.textContent)).toEqual([
      "token = t",
      "pw = ••••••••",
      "named = (miss)",
    ]);
    fireEvent.click(screen.getByRole("button", { name: en.applyToEnv }));
    expect(props.onApplyExtractedVars).toHaveBeenCalledWith(vars.slice(0, 2));
    fireEvent.click(screen.getByRole("checkbox"));
    expect(props.onSetAutoApply).toHaveBeenCalledWith(true);
  });

  it("lists headers and assertion results with their counts", () => {
    renderInspector({
      response: response({
        assertions: [
          { ruleId: "a", kind: "status_equals", target: "", expected: "200", actual: "200", passed: true },
          { ruleId: "b", kind: "header_exists", target: "x-id", expected: "", actual: "missing", passed: false },
        ],
      }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Headers (1)" }));
    expect(screen.getAllByTestId("response-header")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Assertions (1/2)" }));
    expect(screen.getAllByTestId("assertion-result").map((r) => r.textContent)).toEqual([
      "Status equalsexpected: 200 · actual: 200PASS",
      "Header exists[x-id]expected: (exists) · actual: missingFAIL",
    ]);
  });

  it("diffs against the pinned baseline", () => {
    const { props, view } = renderInspector();
    fireEvent.click(screen.getByRole("button", { name: "Diff" }));
    fireEvent.click(screen.getAllByRole("button", { name: en.pinBaseline })[1]);
    const formatted = (props.onPinBaseline as ReturnType<typeof vi.fn>).mock.calls[0][0] as string;
    expect(formatted).toContain('\n  "token": "t"\n');
    const baseline = { bodyFormatted: formatted, status: 200, statusText: "OK", finalUrl: "", envName: "Dev", pinnedAt: "" };
    view.rerender(<ResponseInspector {...props} baseline={baseline} />);
    expect(screen.getByText(en.diffIdentical)).toBeTruthy();
    view.rerender(<ResponseInspector {...props} baseline={baseline} response={response({ body: BODY.replace('"t"', '"u"') })} />);
    expect(screen.getByTestId("diff-added").textContent).toBe("+1 Added");
    expect(screen.getByTestId("diff-removed").textContent).toBe("-1 Removed");
  });
});
