import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en } from "../../i18n/en";
import { STARTER_COLLECTION } from "../../store/samples";
import type { CollectionFile } from "../../types";
import { Sidebar, type SidebarProps } from "./Sidebar";

const second: CollectionFile = { ...STARTER_COLLECTION, id: "c2", name: "Second", fileName: "second.yaml" };

function renderSidebar(overrides: Partial<SidebarProps> = {}) {
  const props: SidebarProps = {
    t: en,
    workspacePath: "/ws",
    collections: [STARTER_COLLECTION, second],
    history: [],
    historySecrets: [],
    activeRequestId: "req-health",
    isUnsaved: () => false,
    onCreateCollection: vi.fn(),
    onCreateRequest: vi.fn(),
    onTrashCollection: vi.fn(),
    onExportCollection: vi.fn(),
    onOpenImport: vi.fn(),
    onOpenRequest: vi.fn(),
    onOpenHistory: vi.fn(),
    onClearHistory: vi.fn(),
    onChooseWorkspace: vi.fn(),
    ...overrides,
  };
  const view = render(<Sidebar {...props} />);
  return { props, view };
}

const expandedOf = (name: string) => screen.getByRole("button", { name }).getAttribute("aria-expanded");

describe("Sidebar", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("collapses one collection only, and a collection added later starts expanded", () => {
    const { props, view } = renderSidebar();
    fireEvent.click(screen.getByRole("button", { name: "Starter API" }));
    expect(expandedOf("Starter API")).toBe("false");
    expect(expandedOf("Second")).toBe("true");
    const third = { ...second, id: "c3", name: "Third", fileName: "third.yaml" };
    view.rerender(<Sidebar {...props} collections={[STARTER_COLLECTION, second, third]} />);
    expect(expandedOf("Third")).toBe("true");
    expect(expandedOf("Starter API")).toBe("false");
  });

  it("marks the requests that hold unsaved edits, in every collection holding them", () => {
    renderSidebar({ isUnsaved: (id) => id === "req-create-item" });
    const marked = screen.getAllByTestId("unsaved-mark").map((mark) => mark.closest("button")?.textContent);
    expect(marked).toEqual(["POSTCreate Resource", "POSTCreate Resource"]);
    expect(screen.getAllByTitle(en.unsavedChanges)).toHaveLength(2);
  });

  it("trashes only after the confirmation, naming the file", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const { props } = renderSidebar();
    const [trash] = screen.getAllByTitle(en.trashCollection);
    fireEvent.click(trash);
    expect(props.onTrashCollection).not.toHaveBeenCalled();
    fireEvent.click(trash);
    expect(confirm).toHaveBeenLastCalledWith(`${en.deleteConfirm}\n(starter-api.yaml)`);
    expect(props.onTrashCollection).toHaveBeenCalledWith("starter-api.yaml");
  });

  it("creates a collection from a name that is not blank, then hides the field", () => {
    const { props } = renderSidebar();
    fireEvent.click(screen.getByTitle(en.newCollection));
    const field = screen.getByPlaceholderText(en.newCollection);
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    expect(props.onCreateCollection).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: "  Orders " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(props.onCreateCollection).toHaveBeenCalledWith("Orders");
    expect(screen.queryByPlaceholderText(en.newCollection)).toBeNull();
  });

  it("shows only the empty text without history, and masks secrets in listed URLs", () => {
    const { view, props } = renderSidebar();
    fireEvent.click(screen.getByRole("button", { name: en.history }));
    expect(screen.getByText(en.noHistory)).toBeTruthy();
    expect(screen.queryByRole("button", { name: en.clearHistory })).toBeNull();
    const entry = {
      id: "h1",
      timestampMs: 1,
      method: "GET",
      url: "http://h/x?key=s3cret-long",
      status: 404,
      durationMs: 12,
      sizeBytes: 3,
      request: STARTER_COLLECTION.requests[0],
    };
    view.rerender(
      <Sidebar
        {...props}
        history={[entry]}
        historySecrets={[{ key: "k", value: "s3cret-long", secret: true, enabled: true }]}
      />,
    );
    expect(screen.getByText("404 · 12ms")).toBeTruthy();
    expect(screen.getByText("http://h/x?key=••••••••")).toBeTruthy();
    fireEvent.click(screen.getByTestId("history-entry"));
    expect(props.onOpenHistory).toHaveBeenCalledWith(STARTER_COLLECTION.requests[0]);
  });
});
