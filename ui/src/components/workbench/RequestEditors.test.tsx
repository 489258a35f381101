import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en } from "../../i18n/en";
import { STARTER_COLLECTION } from "../../store/samples";
import type { HttpRequestSpec } from "../../types";
import { RequestBar } from "./RequestBar";
import { RequestTabs } from "./RequestTabs";

const health = STARTER_COLLECTION.requests[0];
const createItem = STARTER_COLLECTION.requests[1];

// The tabs with the request kept as the app keeps it: each change replaces it at once.
function renderTabs(initial: HttpRequestSpec) {
  let latest = initial;
  function Harness() {
    const [request, setRequest] = useState(initial);
    return (
      <RequestTabs
        t={en}
        request={request}
        onChange={(next) => {
          latest = next;
          setRequest(next);
        }}
      />
    );
  }
  render(<Harness />);
  return { current: () => latest };
}

const openTab = (id: string) => fireEvent.click(document.querySelector(`[data-tab="${id}"]`) as Element);
const countOf = (id: string) => document.querySelector(`[data-tab="${id}"] [data-testid="tab-count"]`)?.textContent ?? null;

describe("RequestTabs", () => {
  afterEach(cleanup);

  it("counts enabled rows only and shows no badge for none", () => {
    renderTabs({
      ...health,
      params: [
        { key: "a", value: "1", enabled: true },
        { key: "b", value: "2", enabled: false },
      ],
      headers: [{ key: "x", value: "", enabled: false }],
    });
    expect(countOf("params")).toBe("1");
    expect(countOf("headers")).toBeNull();
    expect(countOf("assertions")).toBe("2");
    expect(countOf("extract")).toBeNull();
  });

  it("adds, edits and removes key-value rows by position", () => {
    const view = renderTabs({ ...health, params: [{ key: "a", value: "1", enabled: true }] });
    fireEvent.click(screen.getByRole("button", { name: "Add Row" }));
    expect(view.current().params).toEqual([
      { key: "a", value: "1", enabled: true },
      { key: "", value: "", enabled: true },
    ]);
    fireEvent.change(screen.getAllByPlaceholderText("Key")[1], { target: { value: "b" } });
    fireEvent.click(screen.getAllByRole("checkbox")[0]);
    fireEvent.click(screen.getAllByRole("button", { name: "Remove row" })[1]);
    expect(view.current().params).toEqual([{ key: "a", value: "1", enabled: false }]);
  });

  it("typing a GraphQL query while the body is JSON makes a GraphQL POST with empty variables", () => {
    const view = renderTabs({ ...health, body: { mode: "json", content: "{}" } });
    openTab("graphql");
    expect(screen.getByPlaceholderText('{"id": "1"}')).toHaveProperty("value", "{}");
    fireEvent.change(screen.getByPlaceholderText(/query GetUser/), { target: { value: "{ me }" } });
    expect(view.current()).toMatchObject({ method: "POST", body: { mode: "graphql", query: "{ me }", variables: "{}" } });
    fireEvent.change(screen.getByPlaceholderText('{"id": "1"}'), { target: { value: '{"a":1}' } });
    expect(view.current().body).toEqual({ mode: "graphql", query: "{ me }", variables: '{"a":1}' });
  });

  it("installs a fresh auth record even for the current type", () => {
    const view = renderTabs(createItem);
    openTab("auth");
    expect(screen.getByPlaceholderText("{{apiToken}}")).toHaveProperty("value", "{{apiToken}}");
    fireEvent.click(screen.getByRole("button", { name: "Bearer Token" }));
    expect(view.current().auth).toEqual({ type: "bearer", token: "" });
    fireEvent.click(screen.getByRole("button", { name: "API Key" }));
    expect(view.current().auth).toEqual({ type: "api_key", key: "X-API-Key", value: "", in_location: "header" });
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "query" } });
    expect(view.current().auth).toMatchObject({ in_location: "query" });
  });

  it.each([
    { button: "Raw", body: { mode: "raw", content: "", content_type: "text/plain" } },
    { button: "JSON", body: { mode: "json", content: "{\n  \n}" } },
    { button: "Form", body: { mode: "form", fields: [] } },
    { button: "None", body: { mode: "none" } },
  ])("the $button body button installs its fresh record", ({ button, body }) => {
    const view = renderTabs(createItem);
    openTab("body");
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(view.current().body).toEqual(body);
  });

  it("highlights no body mode while the body is GraphQL", () => {
    renderTabs({ ...health, body: { mode: "graphql", query: "q", variables: "{}" } });
    openTab("body");
    expect(screen.queryAllByRole("button", { pressed: true })).toHaveLength(0);
    expect(document.querySelector("textarea")).toBeNull();
  });

  it("adds assertions and extractors with their fresh records; a missing extractor list is empty", () => {
    const view = renderTabs({ ...health, assertions: [], extractors: undefined as never });
    openTab("extract");
    expect(screen.queryAllByTestId("extractor-row")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Add Row" }));
    expect(view.current().extractors[0]).toMatchObject({
      enabled: true,
      name: "",
      source: "json_path",
      expression: "$.data.token",
      targetVar: "auth_token",
      secret: false,
    });
    expect(view.current().extractors[0].id).toMatch(/^ext-\d+-[a-z0-9]{3}$/);
    fireEvent.change(screen.getByPlaceholderText("Target Variable"), { target: { value: "sid" } });
    expect(view.current().extractors[0]).toMatchObject({ name: "sid", targetVar: "sid" });
    fireEvent.change(screen.getByLabelText("Source"), { target: { value: "header" } });
    expect(screen.getByPlaceholderText("x-auth-token")).toBeTruthy();

    openTab("assertions");
    fireEvent.click(screen.getByRole("button", { name: "Add Row" }));
    expect(view.current().assertions[0]).toMatchObject({ kind: "status_equals", target: "", expected: "200", enabled: true });
    expect(view.current().assertions[0].id).toMatch(/^a-\d+$/);
  });
});

describe("RequestBar", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function renderBar(loading: boolean) {
    const onChange = vi.fn();
    const onSend = vi.fn();
    const copied: string[] = [];
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: async (text: string) => void copied.push(text) },
      configurable: true,
    });
    render(
      <RequestBar
        t={en}
        request={health}
        unsaved={false}
        variables={[]}
        loading={loading}
        onChange={onChange}
        onSend={onSend}
        onSave={vi.fn()}
        onCopyCurl={async () => true}
        onOpenSnippet={vi.fn()}
        onCopyFailed={vi.fn()}
      />,
    );
    return { onChange, onSend, copied };
  }

  it.each([
    { loading: false, sends: 1 },
    { loading: true, sends: 0 },
  ])("Enter in the URL field sends unless a send is under way ($loading)", ({ loading, sends }) => {
    const { onSend } = renderBar(loading);
    fireEvent.keyDown(screen.getByLabelText("URL"), { key: "Enter" });
    expect(onSend).toHaveBeenCalledTimes(sends);
    expect(screen.getByRole("button", { name: loading ? "Sending…" : "Send" })).toHaveProperty("disabled", loading);
  });

  it("a dynamic variable is appended to the URL and copied, and its mark goes after 1.2 s", async () => {
    vi.useFakeTimers();
    const { onChange, copied } = renderBar(false);
    fireEvent.click(screen.getByTestId("dynamic-vars-button"));
    const panel = screen.getByTestId("dynamic-vars-panel");
    expect(within(panel).getAllByText("Insert")).toHaveLength(9);
    await act(async () => fireEvent.click(panel.querySelector('[data-token="{{$uuid}}"]') as Element));
    expect(onChange).toHaveBeenCalledWith({ ...health, url: "{{baseUrl}}/api/health{{$uuid}}" });
    expect(copied).toEqual(["{{$uuid}}"]);
    expect(within(panel).getByText("Copied")).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(1200));
    expect(within(panel).queryByText("Copied")).toBeNull();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByTestId("dynamic-vars-panel")).toBeNull();
  });
});
