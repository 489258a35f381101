import { drain, UNITS_PER_YIELD, type Steps } from "./slices";

// Most cells of the longest-common-subsequence table; larger middles are shown as replaced whole.
export const DIFF_CELL_LIMIT = 1_600_000;

export interface DiffLine {
  type: "unchanged" | "removed" | "added";
  text: string;
  oldLineNum?: number;
  newLineNum?: number;
}

export interface DiffResult {
  // Every line, made on first use: a long unchanged start and end cost nothing until read.
  readonly lines: DiffLine[];
  // The number of lines, and the first `count` of them, without making the rest.
  count: number;
  head(count: number): DiffLine[];
  added: number;
  removed: number;
  unchanged: number;
  identical: boolean;
}

// A result of unchanged runs around an explicit middle: `prefix` equal lines at the start,
// `middle`, then `suffix` equal lines at the end (numbered from each text's own end).
function result(a: string[], b: string[], prefix: number, middle: DiffLine[], suffix: number): DiffResult {
  let added = 0;
  let removed = 0;
  for (const line of middle) {
    if (line.type === "added") added += 1;
    else if (line.type === "removed") removed += 1;
  }
  const count = prefix + middle.length + suffix;
  const same = (i: number, j: number): DiffLine => ({ type: "unchanged", text: a[i], oldLineNum: i + 1, newLineNum: j + 1 });
  const head = (wanted: number): DiffLine[] => {
    const out: DiffLine[] = [];
    const n = Math.min(wanted, count);
    for (let k = 0; k < n; k += 1) {
      if (k < prefix) out.push(same(k, k));
      else if (k < prefix + middle.length) out.push(middle[k - prefix]);
      else {
        const s = k - prefix - middle.length;
        out.push(same(a.length - suffix + s, b.length - suffix + s));
      }
    }
    return out;
  };
  let lines: DiffLine[] | undefined;
  return {
    get lines() {
      return (lines ??= head(count));
    },
    count,
    head,
    added,
    removed,
    unchanged: count - added - removed,
    identical: added === 0 && removed === 0,
  };
}

// The lines of a text: none for an empty one; "\r\n" counts as one break.
function* splitLinesSteps(text: string): Steps<string[]> {
  if (text === "") return [];
  const lines: string[] = [];
  let start = 0;
  for (;;) {
    if (lines.length % UNITS_PER_YIELD === UNITS_PER_YIELD - 1) yield;
    const end = text.indexOf("\n", start);
    if (end === -1) {
      lines.push(text.slice(start));
      return lines;
    }
    lines.push(text.slice(start, end > start && text.charCodeAt(end - 1) === 13 ? end - 1 : end));
    start = end + 1;
  }
}

export const diffLines = (baseline: string, current: string): DiffResult => drain(diffLinesSteps(baseline, current));

// A text compared with itself (a body pinned and shown again): every line unchanged; only
// the lines are counted, and split when someone reads them.
function* identicalSteps(text: string): Steps<DiffResult> {
  let count = text === "" ? 0 : 1;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) {
    count += 1;
    if (count % UNITS_PER_YIELD === 0) yield;
  }
  let split: DiffResult | undefined;
  const lines = () => (split ??= (() => {
    const all = drain(splitLinesSteps(text));
    return result(all, all, all.length, [], 0);
  })());
  return {
    get lines() {
      return lines().lines;
    },
    count,
    head: (wanted) => lines().head(wanted),
    added: 0,
    removed: 0,
    unchanged: count,
    identical: true,
  };
}

// The line diff as a stepped computation, so a long text can be compared between frames.
export function* diffLinesSteps(baseline: string, current: string): Steps<DiffResult> {
  if (baseline === current) return yield* identicalSteps(baseline);
  const a = yield* splitLinesSteps(baseline);
  const b = yield* splitLinesSteps(current);
  const middle: DiffLine[] = [];
  let units = 0;
  const tick = () => ++units % UNITS_PER_YIELD === 0;
  const same = (i: number, j: number) => middle.push({ type: "unchanged", text: a[i], oldLineNum: i + 1, newLineNum: j + 1 });
  const removed = (i: number) => middle.push({ type: "removed", text: a[i], oldLineNum: i + 1 });
  const added = (j: number) => middle.push({ type: "added", text: b[j], newLineNum: j + 1 });

  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) {
    prefix += 1;
    if (tick()) yield;
  }
  let suffix = 0;
  while (
    suffix < a.length - prefix &&
    suffix < b.length - prefix &&
    a[a.length - 1 - suffix] === b[b.length - 1 - suffix]
  ) {
    suffix += 1;
    if (tick()) yield;
  }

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
      if (tick()) yield;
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
  return result(a, b, prefix, middle, suffix);
}
