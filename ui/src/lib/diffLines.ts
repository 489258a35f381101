// Most cells of the longest-common-subsequence table; larger middles are shown as replaced whole.
export const DIFF_CELL_LIMIT = 1_600_000;

export interface DiffLine {
  type: "unchanged" | "removed" | "added";
  text: string;
  oldLineNum?: number;
  newLineNum?: number;
}

export interface DiffResult {
  lines: DiffLine[];
  added: number;
  removed: number;
  unchanged: number;
  identical: boolean;
}

const splitLines = (text: string) => (text === "" ? [] : text.replace(/\r\n/g, "\n").split("\n"));

export function diffLines(baseline: string, current: string): DiffResult {
  const a = splitLines(baseline);
  const b = splitLines(current);
  const lines: DiffLine[] = [];
  const same = (i: number, j: number) => lines.push({ type: "unchanged", text: a[i], oldLineNum: i + 1, newLineNum: j + 1 });
  const removed = (i: number) => lines.push({ type: "removed", text: a[i], oldLineNum: i + 1 });
  const added = (j: number) => lines.push({ type: "added", text: b[j], newLineNum: j + 1 });

  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix += 1;
  let suffix = 0;
  while (
    suffix < a.length - prefix &&
    suffix < b.length - prefix &&
    a[a.length - 1 - suffix] === b[b.length - 1 - suffix]
  ) {
    suffix += 1;
  }
  for (let i = 0; i < prefix; i += 1) same(i, i);

  const d = a.length - prefix - suffix;
  const u = b.length - prefix - suffix;
  if (d * u > DIFF_CELL_LIMIT) {
    for (let i = 0; i < d; i += 1) removed(prefix + i);
    for (let j = 0; j < u; j += 1) added(prefix + j);
  } else if (d > 0 || u > 0) {
    const width = u + 1;
    const table = new Uint32Array((d + 1) * width);
    for (let i = d - 1; i >= 0; i -= 1) {
      for (let j = u - 1; j >= 0; j -= 1) {
        table[i * width + j] =
          a[prefix + i] === b[prefix + j]
            ? table[(i + 1) * width + j + 1] + 1
            : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
      }
    }
    let i = 0;
    let j = 0;
    while (i < d && j < u) {
      if (a[prefix + i] === b[prefix + j]) {
        same(prefix + i, prefix + j);
        i += 1;
        j += 1;
      } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
        removed(prefix + i);
        i += 1;
      } else {
        added(prefix + j);
        j += 1;
      }
    }
    for (; i < d; i += 1) removed(prefix + i);
    for (; j < u; j += 1) added(prefix + j);
  }

  for (let k = 0; k < suffix; k += 1) same(a.length - suffix + k, b.length - suffix + k);

  let addedCount = 0;
  let removedCount = 0;
  for (const line of lines) {
    if (line.type === "added") addedCount += 1;
    else if (line.type === "removed") removedCount += 1;
  }
  return {
    lines,
    added: addedCount,
    removed: removedCount,
    unchanged: lines.length - addedCount - removedCount,
    identical: addedCount === 0 && removedCount === 0,
  };
}
