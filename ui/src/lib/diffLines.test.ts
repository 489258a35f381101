import { describe, expect, it } from "vitest";
import { DIFF_CELL_LIMIT, diffLines, diffLinesSteps, type DiffLine } from "./diffLines";

const summary = (baseline: string, current: string) => {
  const r = diffLines(baseline, current);
  return { added: r.added, removed: r.removed, unchanged: r.unchanged, identical: r.identical };
};

describe("diffLines", () => {
  it.each([
    { name: "identical", a: "a\nb", b: "a\nb", want: { added: 0, removed: 0, unchanged: 2, identical: true } },
    { name: "both empty", a: "", b: "", want: { added: 0, removed: 0, unchanged: 0, identical: true } },
    { name: "one added line", a: "a\nb", b: "a\nc\nb", want: { added: 1, removed: 0, unchanged: 2, identical: false } },
    { name: "CRLF equals LF", a: "a\r\nb\r\n", b: "a\nb\n", want: { added: 0, removed: 0, unchanged: 3, identical: true } },
    { name: "trailing newline", a: "a\nb", b: "a\nb\n", want: { added: 1, removed: 0, unchanged: 2, identical: false } },
    { name: "from empty", a: "", b: "x\ny", want: { added: 2, removed: 0, unchanged: 0, identical: false } },
    { name: "changed line", a: "a\nb\nc", b: "a\nB\nc", want: { added: 1, removed: 1, unchanged: 2, identical: false } },
  ])("$name", ({ a, b, want }) => {
    expect(summary(a, b)).toEqual(want);
  });

  it("numbers each side on its own", () => {
    expect(diffLines("a\nb", "a\nc\nb").lines).toEqual([
      { type: "unchanged", text: "a", oldLineNum: 1, newLineNum: 1 },
      { type: "added", text: "c", newLineNum: 2 },
      { type: "unchanged", text: "b", oldLineNum: 2, newLineNum: 3 },
    ]);
    expect(diffLines("x\nold\ny\nz", "x\nnew\ny\nz").lines).toEqual([
      { type: "unchanged", text: "x", oldLineNum: 1, newLineNum: 1 },
      { type: "removed", text: "old", oldLineNum: 2 },
      { type: "added", text: "new", newLineNum: 2 },
      { type: "unchanged", text: "y", oldLineNum: 3, newLineNum: 3 },
      { type: "unchanged", text: "z", oldLineNum: 4, newLineNum: 4 },
    ]);
  });

  // One old line against u new lines that hold it once in the middle: the table finds it,
  // the degraded form shows it removed and added.
  it.each([
    { cells: DIFF_CELL_LIMIT, want: { added: DIFF_CELL_LIMIT - 1, removed: 0, unchanged: 1 } },
    { cells: DIFF_CELL_LIMIT + 1, want: { added: DIFF_CELL_LIMIT + 1, removed: 1, unchanged: 0 } },
  ])("a middle of $cells cells", ({ cells, want }) => {
    const current = Array.from({ length: cells }, (_, j) => (j === cells >> 1 ? "k" : "n")).join("\n");
    expect(summary("k", current)).toMatchObject(want);
  });

  it("degrades two 2,000-line texts that differ everywhere to removed then added", () => {
    const side = (tag: string) => Array.from({ length: 2000 }, (_, i) => `${tag}${i}`).join("\n");
    const { lines } = diffLines(side("a"), side("b"));
    expect(lines.slice(0, 2000).every((l) => l.type === "removed")).toBe(true);
    expect(lines.slice(2000).every((l) => l.type === "added")).toBe(true);
    expect(lines[2000]).toEqual({ type: "added", text: "b0", newLineNum: 1 });
  });

  it("compares a long text in steps to the same result", () => {
    const lines = Array.from({ length: 20000 }, (_, i) => `line ${i}`);
    const before = lines.join("\r\n");
    const after = [...lines.slice(0, 9000), "inserted", ...lines.slice(9000)].join("\n");
    const steps = diffLinesSteps(before, after);
    let pauses = 0;
    let next = steps.next();
    for (; !next.done; next = steps.next()) pauses += 1;
    expect(pauses).toBeGreaterThan(1);
    expect(next.value.lines).toEqual(diffLines(before, after).lines);
    expect(next.value.count).toBe(20001);
    expect(next.value.head(9001)).toEqual(next.value.lines.slice(0, 9001));
    expect(next.value.added).toBe(1);
    expect(next.value.lines[9000]).toEqual({ type: "added", text: "inserted", newLineNum: 9001 });
  });

  it("a text compared with itself is identical, with its lines on demand", () => {
    for (const [text, count] of [["", 0], ["a", 1], ["a\nb\n", 3], ["x\r\ny", 2]] as const) {
      expect(summary(text, text)).toEqual({ added: 0, removed: 0, unchanged: count, identical: true });
      expect(diffLines(text, text).lines).toHaveLength(count);
    }
    expect(diffLines("x\r\ny", "x\r\ny").lines.map((line) => line.text)).toEqual(["x", "y"]);
    expect(diffLines("a\nb\n", "a\nb\n").lines).toEqual([
      { type: "unchanged", text: "a", oldLineNum: 1, newLineNum: 1 },
      { type: "unchanged", text: "b", oldLineNum: 2, newLineNum: 2 },
      { type: "unchanged", text: "", oldLineNum: 3, newLineNum: 3 },
    ]);
  });

  it("gives the first lines alone as they stand in the whole list", () => {
    const pairs = [["a\nb\nc\nd", "a\nx\nc\nd"], ["a\nb", "a\nb\nc"], ["", "x"], ["p\nq", "p\nq"], ["1\n2\n3", "0\n1\n2\n3\n4"]];
    for (const [before, after] of pairs) {
      const r = diffLines(before, after);
      expect(r.count).toBe(r.lines.length);
      for (let n = 0; n <= r.count + 1; n += 1) expect(r.head(n)).toEqual(r.lines.slice(0, n));
    }
  });

  // The plain algorithm on whole split texts, which the shortcuts of diffLines must agree with.
  function plainDiff(baseline: string, current: string): DiffLine[] {
    const split = (text: string) => (text === "" ? [] : text.replace(/\r\n/g, "\n").split("\n"));
    const a = split(baseline);
    const b = split(current);
    const lines: DiffLine[] = [];
    let p = 0;
    while (p < a.length && p < b.length && a[p] === b[p]) p += 1;
    let s = 0;
    while (s < a.length - p && s < b.length - p && a[a.length - 1 - s] === b[b.length - 1 - s]) s += 1;
    for (let i = 0; i < p; i += 1) lines.push({ type: "unchanged", text: a[i], oldLineNum: i + 1, newLineNum: i + 1 });
    const d = a.length - p - s;
    const u = b.length - p - s;
    const t = Array.from({ length: d + 1 }, () => new Array<number>(u + 1).fill(0));
    for (let i = d - 1; i >= 0; i -= 1)
      for (let j = u - 1; j >= 0; j -= 1) t[i][j] = a[p + i] === b[p + j] ? t[i + 1][j + 1] + 1 : Math.max(t[i + 1][j], t[i][j + 1]);
    let i = 0;
    let j = 0;
    while (i < d && j < u) {
      if (a[p + i] === b[p + j]) lines.push({ type: "unchanged", text: a[p + i], oldLineNum: p + i + 1, newLineNum: p + j + 1 }), (i += 1), (j += 1);
      else if (t[i + 1][j] >= t[i][j + 1]) lines.push({ type: "removed", text: a[p + i], oldLineNum: p + i + 1 }), (i += 1);
      else lines.push({ type: "added", text: b[p + j], newLineNum: p + j + 1 }), (j += 1);
    }
    for (; i < d; i += 1) lines.push({ type: "removed", text: a[p + i], oldLineNum: p + i + 1 });
    for (; j < u; j += 1) lines.push({ type: "added", text: b[p + j], newLineNum: p + j + 1 });
    for (let k = 0; k < s; k += 1)
      lines.push({ type: "unchanged", text: a[a.length - s + k], oldLineNum: a.length - s + k + 1, newLineNum: b.length - s + k + 1 });
    return lines;
  }

  it("agrees with the plain line diff on texts that share starts and ends in every way", () => {
    // Texts from a small alphabet of line pieces, so equal lines, breaks, "\r\n" and empty lines
    // meet the cut points everywhere; a fixed seed keeps the cases the same in every run.
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (const pieces of [["a", "b", "ab", "", "\n", "\n", "x\n"], ["a", "ab", "\n", "\r\n", "\r", "x\n"]]) {
      const text = () => Array.from({ length: Math.floor(random() * 9) }, () => pieces[Math.floor(random() * pieces.length)]).join("");
      for (let n = 0; n < 3000; n += 1) {
        const shared = text();
        const before = random() < 0.5 ? shared + text() : text() + shared;
        const after = random() < 0.5 ? shared + text() : text() + shared + text();
        expect(diffLines(before, after).lines, JSON.stringify([before, after])).toEqual(plainDiff(before, after));
      }
    }
  });
});
