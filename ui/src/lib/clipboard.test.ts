import { afterEach, describe, expect, it, vi } from "vitest";
import { copyText } from "./clipboard";

class FakeItem {
  constructor(readonly parts: Record<string, Promise<Blob>>) {}
}

describe("copyText", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("starts a ClipboardItem write at once and fills it when the text arrives", async () => {
    const written: FakeItem[] = [];
    vi.stubGlobal("ClipboardItem", FakeItem);
    vi.stubGlobal("navigator", { clipboard: { write: async (items: FakeItem[]) => void written.push(...items) } });
    let deliver: (text: string) => void = () => {};
    const pending = copyText(new Promise<string>((resolve) => (deliver = resolve)));
    expect(written).toHaveLength(1);
    deliver("curl x");
    await pending;
    expect(await (await written[0].parts["text/plain"]).text()).toBe("curl x");
  });

  it("reports the text's own failure rather than the clipboard's", async () => {
    vi.stubGlobal("ClipboardItem", FakeItem);
    vi.stubGlobal("navigator", {
      clipboard: {
        write: async (items: FakeItem[]) => {
          await items[0].parts["text/plain"].catch(() => undefined);
          throw new Error("NotAllowedError");
        },
      },
    });
    await expect(copyText(Promise.reject(new Error("Invalid URL")))).rejects.toThrow("Invalid URL");
  });

  it("fails plainly without a clipboard", async () => {
    vi.stubGlobal("navigator", {});
    await expect(copyText("x")).rejects.toThrow("Clipboard is not available");
  });
});
