import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../../bridge/bridge";
import { en } from "../../i18n/en";
import { STARTER_COLLECTION, UI_DEFAULT_SETTINGS } from "../../store/samples";
import type { AppSettings, CollectionFile, EnvironmentsFile, ExportSpecResult } from "../../types";
import { parseExcludeHosts, timeoutFromEntry } from "./dialogFields";
import { EnvironmentDialog } from "./EnvironmentDialog";
import { ExportDialog } from "./ExportDialog";
import { ImportDialog } from "./ImportDialog";
import { SettingsDialog } from "./SettingsDialog";
import type { UpdaterActions } from "./useUpdater";

afterEach(() => {
  cleanup();
  delete window.__KORVESTA__;
});

const byTestId = (id: string) => screen.getAllByTestId(id);

describe("dialog fields", () => {
  it.each([
    ["", 15000],
    ["abc", 15000],
    ["0", 15000],
    ["12.6", 500],
    ["1234.5", 1235],
    ["400000", 300000],
    ["-3", 500],
    [" 8000 ", 8000],
  ])("timeout entry %j is sent as %d", (entry, sent) => {
    expect(timeoutFromEntry(entry)).toBe(sent);
  });

  it("exclusion text keeps first forms, drops blanks and repeats", () => {
    expect(parseExcludeHosts("Api.Example.com, api.example.COM\r\n\n*.local,,")).toEqual(["Api.Example.com", "*.local"]);
  });
});

describe("EnvironmentDialog", () => {
  const environments: EnvironmentsFile = {
    activeId: "dev",
    profiles: [
      {
        id: "dev",
        name: "Dev",
        variables: [
          { key: "a", value: "one", secret: true, enabled: true },
          { key: "b", value: "two", secret: true, enabled: true },
          { key: "c", value: "three", secret: false, enabled: true },
        ],
      },
      { id: "prod", name: "Prod", variables: [] },
    ],
  };
  const valueTypes = () => byTestId("env-row").map((row) => row.querySelector<HTMLInputElement>('[data-field="value"]')!.type);

  it("reveals one row, masks a row made secret, forgets reveals when a row goes", () => {
    render(<EnvironmentDialog t={en} environments={environments} onSave={vi.fn()} onClose={vi.fn()} />);
    expect(valueTypes()).toEqual(["password", "password", "text"]);
    fireEvent.click(byTestId("env-reveal")[1]);
    expect(valueTypes()).toEqual(["password", "text", "text"]);
    fireEvent.click(byTestId("env-row")[2].querySelector('[data-field="secret"]')!);
    expect(valueTypes()).toEqual(["password", "text", "password"]);
    fireEvent.click(byTestId("env-remove")[0]);
    expect(valueTypes()).toEqual(["password", "password"]);
  });

  it("a revealed value whose secret box is unticked and ticked again is masked", () => {
    render(<EnvironmentDialog t={en} environments={environments} onSave={vi.fn()} onClose={vi.fn()} />);
    fireEvent.click(byTestId("env-reveal")[0]);
    const secretBox = () => byTestId("env-row")[0].querySelector('[data-field="secret"]')!;
    fireEvent.click(secretBox());
    expect(valueTypes()[0]).toBe("text");
    fireEvent.click(secretBox());
    expect(valueTypes()).toEqual(["password", "password", "text"]);
  });

  it("saves the whole edited copy, and stays open with the failure text", async () => {
    const onSave = vi.fn(async () => "I/O error: disk full");
    const onClose = vi.fn();
    render(<EnvironmentDialog t={en} environments={environments} onSave={onSave} onClose={onClose} />);
    fireEvent.click(screen.getByText("Prod"));
    fireEvent.click(byTestId("env-add")[0]);
    fireEvent.change(byTestId("env-row")[0].querySelector('[data-field="key"]')!, { target: { value: "host" } });
    fireEvent.click(byTestId("env-save")[0]);
    expect(await screen.findByTestId("dialog-error")).toHaveProperty("textContent", "I/O error: disk full");
    expect(onClose).not.toHaveBeenCalled();
    const sent = onSave.mock.calls[0] as unknown as [EnvironmentsFile];
    expect(sent[0].profiles[1].variables).toEqual([{ key: "host", value: "", secret: false, enabled: true }]);
    expect(sent[0].activeId).toBe("dev");
    expect(environments.profiles[1].variables).toEqual([]);
    onSave.mockResolvedValueOnce(null as never);
    fireEvent.click(byTestId("env-save")[0]);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });
});

describe("ImportDialog", () => {
  it("is blocked for blank text, shows a failure and keeps the text, closes on success", async () => {
    const onSpec = vi.fn(async () => "Invalid input: spec input is empty");
    const onCurl = vi.fn(async () => null);
    const onClose = vi.fn();
    render(<ImportDialog t={en} onCurl={onCurl} onSpec={onSpec} onClose={onClose} />);
    expect(byTestId("import-spec")[0]).toHaveProperty("disabled", true);
    fireEvent.change(byTestId("import-text")[0], { target: { value: "  \n" } });
    expect(byTestId("import-curl")[0]).toHaveProperty("disabled", true);
    fireEvent.change(byTestId("import-text")[0], { target: { value: " curl h.io " } });
    fireEvent.click(byTestId("import-spec")[0]);
    expect(await screen.findByTestId("dialog-error")).toHaveProperty("textContent", "Invalid input: spec input is empty");
    expect(byTestId("import-text")[0]).toHaveProperty("value", " curl h.io ");
    expect(onSpec).toHaveBeenCalledWith(" curl h.io ");
    fireEvent.click(byTestId("import-curl")[0]);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });

  it("ignores clicks and pasted text while an import runs, also before the busy state is drawn", async () => {
    let finish!: (failure: string | null) => void;
    const onSpec = vi.fn(() => new Promise<string | null>((resolve) => (finish = resolve)));
    render(<ImportDialog t={en} onCurl={vi.fn()} onSpec={onSpec} onClose={vi.fn()} />);
    fireEvent.change(byTestId("import-text")[0], { target: { value: "openapi: 3.0.3" } });
    act(() => {
      fireEvent.click(byTestId("import-spec")[0]);
      fireEvent.click(byTestId("import-spec")[0]);
    });
    fireEvent.change(byTestId("import-text")[0], { target: { value: "a second spec" } });
    fireEvent.click(byTestId("import-spec")[0]);
    expect(onSpec).toHaveBeenCalledTimes(1);
    expect(byTestId("import-text")[0]).toHaveProperty("value", "openapi: 3.0.3");
    await act(async () => finish("Invalid input: not a spec"));
    fireEvent.click(byTestId("import-spec")[0]);
    expect(onSpec).toHaveBeenCalledTimes(2);
  });

  it("an import that finishes after the dialog was closed closes nothing", async () => {
    let finish!: (failure: string | null) => void;
    const onCurl = vi.fn(() => new Promise<string | null>((resolve) => (finish = resolve)));
    const onClose = vi.fn();
    const { unmount } = render(<ImportDialog t={en} onCurl={onCurl} onSpec={vi.fn()} onClose={onClose} />);
    fireEvent.change(byTestId("import-text")[0], { target: { value: "curl h.io" } });
    fireEvent.click(byTestId("import-curl")[0]);
    unmount();
    await act(async () => finish(null));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("ExportDialog", () => {
  const second: CollectionFile = { ...STARTER_COLLECTION, id: "c2", name: "Second", fileName: "second.yaml", requests: [] };

  function shellAnswering(answer: (args: { collectionId: string; format: string; maskSecrets: boolean }) => Promise<unknown>) {
    const invoke = vi.fn(async (cmd: string, args: object) =>
      cmd === "save_exported_spec" ? (args as { filePath: string }).filePath : answer(args as never),
    );
    window.__KORVESTA__ = { invoke, dialog: { save: vi.fn(async () => "/out/x.md") } } as unknown as ShellBridge;
    return invoke;
  }
  const result = (content: string): ExportSpecResult => ({ format: "markdown", suggestedFilename: "x.md", mimeType: "text/markdown", content });

  it("preselects the collection, regenerates on every choice, and drops late answers", async () => {
    const pending: Array<(value: unknown) => void> = [];
    const invoke = shellAnswering(() => new Promise((resolve) => pending.push(resolve)));
    render(<ExportDialog t={en} collections={[STARTER_COLLECTION, second]} collectionId="c2" notify={vi.fn()} onClose={vi.fn()} />);
    expect(byTestId("export-collection")[0]).toHaveProperty("value", "c2");
    expect(screen.getByText("Second (0)")).toBeTruthy();
    fireEvent.click(screen.getByText(en.exportFormatPostman));
    fireEvent.click(byTestId("export-mask")[0]);
    expect(invoke.mock.calls.map((c) => c[1])).toEqual([
      { collectionId: "c2", format: "markdown", maskSecrets: true },
      { collectionId: "c2", format: "postman_v21", maskSecrets: true },
      { collectionId: "c2", format: "postman_v21", maskSecrets: false },
    ]);
    await act(async () => pending[2](result("latest")));
    await act(async () => pending[0](result("stale")));
    expect(byTestId("export-content")[0].textContent).toBe("latest");
  });

  it("never saves an earlier answer while the next one is generating or after it failed", async () => {
    const pending: Array<{ resolve: (value: unknown) => void; reject: (failure: unknown) => void }> = [];
    const invoke = shellAnswering(({ maskSecrets }) =>
      maskSecrets && pending.length === 0 ? Promise.resolve(result("masked")) : new Promise((resolve, reject) => pending.push({ resolve, reject })),
    );
    render(<ExportDialog t={en} collections={[second]} collectionId="c2" notify={vi.fn()} onClose={vi.fn()} />);
    await screen.findByTestId("export-content");
    fireEvent.click(byTestId("export-mask")[0]);
    await act(async () => pending[0].resolve(result("token=s3cret")));
    expect(byTestId("export-save")[0]).toHaveProperty("disabled", false);
    fireEvent.click(byTestId("export-mask")[0]);
    fireEvent.click(byTestId("export-save")[0]);
    expect(byTestId("export-save")[0]).toHaveProperty("disabled", true);
    await act(async () => pending[1].reject("Workspace error: disk"));
    fireEvent.click(byTestId("export-save")[0]);
    expect(byTestId("export-save")[0]).toHaveProperty("disabled", true);
    expect(screen.queryByTestId("export-filename")).toBeNull();
    expect(invoke.mock.calls.map((c) => c[0])).not.toContain("save_exported_spec");
  });

  it("shows a failed export in the content area and a saved path as a toast", async () => {
    let fail = true;
    shellAnswering(async () => {
      if (fail) throw { code: "WORKSPACE_ERROR", message: "Workspace error: collection not found: c2" };
      return result("doc");
    });
    const notify = vi.fn();
    render(<ExportDialog t={en} collections={[second]} collectionId="c2" notify={notify} onClose={vi.fn()} />);
    expect((await screen.findByTestId("dialog-error")).textContent).toBe("Workspace error: collection not found: c2");
    expect(byTestId("export-save")[0]).toHaveProperty("disabled", true);
    fail = false;
    fireEvent.click(screen.getByText(en.exportFormatOpenApi));
    await screen.findByTestId("export-content");
    fireEvent.click(byTestId("export-save")[0]);
    await waitFor(() => expect(notify).toHaveBeenCalledWith("Saved file: /out/x.md"));
  });
});

describe("SettingsDialog", () => {
  const settings: AppSettings = { ...UI_DEFAULT_SETTINGS, proxyExcludeHosts: ["a.test"] };
  const noUpdater: UpdaterActions = { check: vi.fn(), downloadAndInstall: vi.fn(), relaunch: vi.fn() };

  it("saves clamped numbers and the parsed exclusion list, keeping hidden fields", async () => {
    const onSave = vi.fn(async () => null);
    render(<SettingsDialog t={en} settings={settings} appInfo={null} desktop={false} updater={noUpdater} onSave={onSave} onClose={vi.fn()} />);
    fireEvent.change(byTestId("settings-timeout")[0], { target: { value: "" } });
    fireEvent.change(byTestId("settings-exclude")[0], { target: { value: "Host.test, host.TEST\n\n*.local" } });
    fireEvent.click(byTestId("settings-save")[0]);
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(onSave.mock.calls[0]).toEqual([{ ...settings, defaultTimeoutMs: 15000, proxyExcludeHosts: ["Host.test", "*.local"] }]);
  });

  it("outside the shell the update check is disabled and says so", () => {
    render(<SettingsDialog t={en} settings={settings} appInfo={null} desktop={false} updater={noUpdater} onSave={vi.fn()} onClose={vi.fn()} />);
    expect(byTestId("update-check")[0]).toHaveProperty("disabled", true);
    expect(byTestId("update-status")[0].textContent).toBe(en.updateDesktopOnly);
    expect(byTestId("update-box")[0].textContent).toContain("Korvesta v0.2.1 (dev.trevalis.korvesta)");
  });

  it("walks the update states: failure, available, downloading without and with a size", async () => {
    let finishInstall: () => void = () => {};
    let progress: (p: never) => void = () => {};
    const updater: UpdaterActions = {
      check: vi.fn().mockRejectedValueOnce(new Error("updates are not available in this build")).mockResolvedValue({ version: "0.3.0" }),
      downloadAndInstall: vi.fn(
        (onProgress) =>
          new Promise<void>((resolve) => {
            progress = onProgress as never;
            finishInstall = resolve;
          }),
      ),
      relaunch: vi.fn(async () => {}),
    };
    render(<SettingsDialog t={en} settings={settings} appInfo={{ name: "K", version: "9", identifier: "x.y" } as never} desktop updater={updater} onSave={vi.fn()} onClose={vi.fn()} />);
    const status = () => byTestId("update-status")[0].textContent;
    fireEvent.click(byTestId("update-check")[0]);
    await waitFor(() => expect(status()).toBe("Update failed: updates are not available in this build"));
    fireEvent.click(byTestId("update-check")[0]);
    await waitFor(() => expect(status()).toContain("Update available: v0.3.0"));
    fireEvent.click(byTestId("update-install")[0]);
    expect(byTestId("update-check")[0]).toHaveProperty("disabled", true);
    act(() => progress({ event: "Started", data: {} } as never));
    expect(status()).toBe(`${en.updateDownloading}......`);
    expect(byTestId("update-bar")[0].style.width).toBe("35%");
    act(() => progress({ event: "Started", data: { contentLength: 200 } } as never));
    act(() => progress({ event: "Progress", data: { chunkLength: 51 } } as never));
    expect(status()).toBe(`${en.updateDownloading}...26%`);
    act(() => progress({ event: "Progress", data: { chunkLength: 500 } } as never));
    expect(byTestId("update-bar")[0].style.width).toBe("100%");
    await act(async () => finishInstall());
    expect(updater.relaunch).toHaveBeenCalled();
  });
});
