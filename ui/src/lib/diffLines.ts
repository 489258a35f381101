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
// `middle`, then `suffix` equal lines at the end (numbered from each text's own end). The
// unchanged lines are made when read; `oldLine` gives the text of an old line by its index.
function result(
  oldCount: number,
  newCount: number,
  oldLine: (i: number) => string,
  prefix: number,
  middle: DiffLine[],
  suffix: number,
): DiffResult {
  let added = 0;
  let removed = 0;
  for (const line of middle) {
    if (line.type === "added") added += 1;
    else if (line.type === "removed") removed += 1;
  }
  const count = prefix + middle.length + suffix;
  const same = (i: number, j: number): DiffLine => ({ type: "unchanged", text: oldLine(i), oldLineNum: i + 1, newLineNum: j + 1 });
  const head = (wanted: number): DiffLine[] => {
    const out: DiffLine[] = [];
    const n = Math.min(wanted, count);
    for (let k = 0; k < n; k += 1) {
      if (k < prefix) out.push(same(k, k));
      else if (k < prefix + middle.length) out.push(middle[k - prefix]);
      else {
        const s = k - prefix - middle.length;
        out.push(same(oldCount - suffix + s, newCount - suffix + s));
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

// The lines of a text read one by one as far as asked ("\r\n" counts as one break).
function lineReader(text: string): (k: number) => string {
  const starts = [0];
  return (k) => {
    while (starts.length <= k + 1) {
      const last = starts[starts.length - 1];
      const end = text.indexOf("\n", last);
      starts.push(end === -1 ? text.length + 1 : end + 1);
    }
    const end = starts[k + 1] - 1;
    const broken = end < text.length && end > starts[k] && text.charCodeAt(end - 1) === 13;
    return text.slice(starts[k], broken ? end - 1 : end);
  };
}

// Characters compared at once when looking for what two texts share at their start or end.
const COMPARE_BLOCK = 4096;

// How many characters the texts share at their start, at most `limit`.
function* commonStartSteps(a: string, b: string, limit: number): Steps<number> {
  let n = 0;
  while (n < limit) {
    const size = Math.min(COMPARE_BLOCK, limit - n);
    if (a.slice(n, n + size) !== b.slice(n, n + size)) {
      while (a.charCodeAt(n) === b.charCodeAt(n)) n += 1;
      return n;
    }
    n += size;
    if ((n / COMPARE_BLOCK) % UNITS_PER_YIELD === 0) yield;
  }
  return n;
}

// How many characters the texts share at their end, at most `limit`.
function* commonEndSteps(a: string, b: string, limit: number): Steps<number> {
  let n = 0;
  while (n < limit) {
    const size = Math.min(COMPARE_BLOCK, limit - n);
    if (a.slice(a.length - n - size, a.length - n) !== b.slice(b.length - n - size, b.length - n)) {
      while (a.charCodeAt(a.length - 1 - n) === b.charCodeAt(b.length - 1 - n)) n += 1;
      return n;
    }
    n += size;
    if ((n / COMPARE_BLOCK) % UNITS_PER_YIELD === 0) yield;
  }
  return n;
}

const countBreaks = (text: string, from: number, to: number) => {
  let count = 0;
  for (let at = text.indexOf("\n", from); at !== -1 && at < to; at = text.indexOf("\n", at + 1)) count += 1;
  return count;
};

// The lines of a text: none for an empty one, unless it was cut out beside a line break (then
// it is one empty line); "\r\n" counts as one break, also where the text was cut just before
// its "\n" (`cutBeforeBreak`).
function* splitLinesSteps(text: string, cutBesideBreak = false, cutBeforeBreak = false): Steps<string[]> {
  if (text === "" && !cutBesideBreak) return [];
  const lines: string[] = [];
  let start = 0;
  for (;;) {
    if (lines.length % UNITS_PER_YIELD === UNITS_PER_YIELD - 1) yield;
    const end = text.indexOf("\n", start);
    if (end === -1) {
      const last = cutBeforeBreak && text.length > start && text.charCodeAt(text.length - 1) === 13 ? text.length - 1 : text.length;
      lines.push(text.slice(start, last));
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
    return result(all.length, all.length, (i) => all[i], all.length, [], 0);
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
  // Whole lines the texts share at their start and end are found on the texts themselves and
  // left unsplit; only the lines between are split and compared. Where a "\r" could make two
  // different texts equal lines, everything is split.
  let headEnd = 0;
  let headLines = 0;
  let tailBreak = -1;
  let tailLines = 0;
  if (!baseline.includes("\r") && !current.includes("\r")) {
    const shared = yield* commonStartSteps(baseline, current, Math.min(baseline.length, current.length));
    headEnd = shared === 0 ? 0 : baseline.lastIndexOf("\n", shared - 1) + 1;
    headLines = countBreaks(baseline, 0, headEnd);
    // The line after them is equal as well when one text ends where the other breaks it.
    const lineEnd = (text: string) => (text.indexOf("\n", headEnd) + 1 || text.length + 1) - 1;
    const nextEqual =
      baseline !== "" && current !== "" && baseline.slice(headEnd, lineEnd(baseline)) === current.slice(headEnd, lineEnd(current));
    const lineCount = (text: string) => (text === "" ? 0 : countBreaks(text, 0, text.length) + 1);
    // The shared end never takes lines that the shared start holds.
    const cap = Math.min(lineCount(baseline), lineCount(current)) - headLines - (nextEqual ? 1 : 0);
    const sharedEnd = yield* commonEndSteps(baseline, current, Math.min(baseline.length, current.length) - headEnd);
    tailBreak = sharedEnd === 0 ? -1 : baseline.indexOf("\n", baseline.length - sharedEnd);
    tailLines = tailBreak === -1 ? 0 : countBreaks(baseline, tailBreak, baseline.length);
    for (; tailLines > cap; tailLines -= 1) tailBreak = baseline.indexOf("\n", tailBreak + 1);
    if (tailLines === 0) tailBreak = -1;
  }
  const shift = current.length - baseline.length;
  const cut = headEnd > 0 || tailBreak !== -1;
  const cutTail = tailBreak !== -1;
  const a = yield* splitLinesSteps(baseline.slice(headEnd, cutTail ? tailBreak : baseline.length), cut, cutTail);
  const b = yield* splitLinesSteps(current.slice(headEnd, cutTail ? tailBreak + shift : current.length), cut, cutTail);
  const headLine = lineReader(baseline);
  const tailLine = lineReader(tailBreak === -1 ? "" : baseline.slice(tailBreak + 1));
  const oldLine = (i: number) =>
    i < headLines ? headLine(i) : i < headLines + a.length ? a[i - headLines] : tailLine(i - headLines - a.length);
  const middle: DiffLine[] = [];
  let units = 0;
  const tick = () => ++units % UNITS_PER_YIELD === 0;
  const same = (i: number, j: number) =>
    middle.push({ type: "unchanged", text: a[i], oldLineNum: headLines + i + 1, newLineNum: headLines + j + 1 });
  const removed = (i: number) => middle.push({ type: "removed", text: a[i], oldLineNum: headLines + i + 1 });
  const added = (j: number) => middle.push({ type: "added", text: b[j], newLineNum: headLines + j + 1 });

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
  const oldCount = headLines + a.length + tailLines;
  const newCount = headLines + b.length + tailLines;
  return result(oldCount, newCount, oldLine, headLines + prefix, middle, suffix + tailLines);
}
