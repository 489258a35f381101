import { describe, expect, it } from "vitest";
import { textBlocks } from "./BodyViewer";

// Blocks of whole lines, each but the last ending with its line break.
function byLines(text: string, blockLines: number): string[] {
  const lines = text.split("\n");
  const blocks: string[] = [];
  for (let i = 0; i < lines.length; i += blockLines) {
    const last = i + blockLines >= lines.length;
    blocks.push(lines.slice(i, i + blockLines).join("\n") + (last ? "" : "\n"));
  }
  return blocks;
}

describe("textBlocks", () => {
  it("cuts after every n-th line break and keeps every character", () => {
    const texts = ["", "a", "a\n", "\n", "\n\n\n", "a\nb", "a\nb\n", "a\nb\nc\nd\ne", "a\n\nb\n\n", "x".repeat(10) + "\ny\n"];
    for (const text of texts) {
      for (const n of [1, 2, 3, 1024]) {
        const blocks = textBlocks(text, n);
        expect(blocks, JSON.stringify([text, n])).toEqual(byLines(text, n));
        expect(blocks.join("")).toBe(text);
      }
    }
  });
});
