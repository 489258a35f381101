import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../bridge/bridge";
import { cancelCollectionRun, initWorkspace, wsConnect, wsSend } from "./commands";
import { subscribeMockHits } from "./events";
import { pickFolder, saveTextFile } from "./files";

function fakeBridge(answers: Record<string, unknown> = {}) {
  const channels: Array<(msg: unknown) => void> = [];
  const bridge = {
    invoke: vi.fn(async (cmd: string) => answers[cmd] ?? null),
    listen: vi.fn(async () => () => {}),
    channel: vi.fn((onMessage: (msg: unknown) => void) => {
      channels.push(onMessage);
      return { toJSON: () => ({ __channel: channels.length }), close: () => {} };
    }),
    dialog: { open: vi.fn(async () => null), save: vi.fn(async () => null), message: vi.fn() },
    opener: { openUrl: vi.fn(), revealItemInDir: vi.fn() },
    updater: { check: vi.fn(), downloadAndInstall: vi.fn() },
    process: { exit: vi.fn(), relaunch: vi.fn() },
  };
  window.__KORVESTA__ = bridge as unknown as ShellBridge;
  return { bridge, channels };
}

describe("bridge client inside the shell", () => {
  beforeEach(() => {
    delete window.__KORVESTA__;
  });
  afterEach(() => {
    delete window.__KORVESTA__;
  });

  it("passes the argument objects unchanged", async () => {
    const { bridge } = fakeBridge({ init_workspace: { workspacePath: "/w" } });
    expect(await initWorkspace(null)).toEqual({ workspacePath: "/w" });
    await wsSend("s1", "hi");
    await cancelCollectionRun(null);
    expect(bridge.invoke.mock.calls).toEqual([
      ["init_workspace", { customPath: null }],
      ["ws_send", { sessionId: "s1", payload: "hi" }],
      ["cancel_collection_run", { runId: null }],
    ]);
  });

  it("places a fresh channel under onFrame and routes its messages to the handler", async () => {
    const { bridge, channels } = fakeBridge({ ws_connect: "sess-1" });
    const frames: unknown[] = [];
    expect(await wsConnect("ws://127.0.0.1:1", [], (f) => frames.push(f))).toBe("sess-1");
    const [, args] = bridge.invoke.mock.calls[0] as unknown as [string, Record<string, { toJSON(): unknown }>];
    expect(JSON.parse(JSON.stringify(args))).toEqual({ url: "ws://127.0.0.1:1", headers: [], onFrame: { __channel: 1 } });
    channels[0]({ id: "f1" });
    expect(frames).toEqual([{ id: "f1" }]);
  });

  it("rejects with the shell's error value unchanged", async () => {
    const { bridge } = fakeBridge();
    bridge.invoke.mockRejectedValueOnce({ code: "WORKSPACE_ERROR", message: "Workspace error: x" });
    await expect(initWorkspace("/w")).rejects.toEqual({ code: "WORKSPACE_ERROR", message: "Workspace error: x" });
  });

  it("subscribes through listen", async () => {
    const { bridge } = fakeBridge();
    await subscribeMockHits(() => {});
    expect(bridge.listen).toHaveBeenCalledWith("korvesta://mock-hit", expect.any(Function));
  });

  it.each([
    { chosen: null, want: null },
    { chosen: ["/a", "/b"], want: null },
    { chosen: "/picked", want: "/picked" },
  ])("pickFolder with $chosen gives $want", async ({ chosen, want }) => {
    const { bridge } = fakeBridge();
    bridge.dialog.open.mockResolvedValueOnce(chosen as never);
    expect(await pickFolder()).toBe(want);
    expect(bridge.dialog.open).toHaveBeenCalledWith({ directory: true, multiple: false });
  });

  it("saveTextFile writes nothing when the dialog is cancelled, else saves at the chosen path", async () => {
    const { bridge } = fakeBridge({ save_exported_spec: "/out/r.md" });
    expect(await saveTextFile("r.md", "text")).toBeNull();
    expect(bridge.invoke).not.toHaveBeenCalled();
    bridge.dialog.save.mockResolvedValueOnce("/out/r.md" as never);
    expect(await saveTextFile("r.md", "text")).toBe("/out/r.md");
    expect(bridge.dialog.save).toHaveBeenCalledWith({ defaultPath: "r.md" });
    expect(bridge.invoke).toHaveBeenCalledWith("save_exported_spec", { filePath: "/out/r.md", content: "text" });
  });
});

describe("bridge client outside the shell", () => {
  it("answers from the preview and asks for no folder", async () => {
    expect((await initWorkspace(null)).workspacePath).toBe("./korvesta-preview-workspace");
    expect(await pickFolder()).toBeNull();
    expect(await cancelCollectionRun("x")).toBe(true);
    const off = await subscribeMockHits(() => {});
    expect(off()).toBeUndefined();
  });
});
