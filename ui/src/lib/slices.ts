// Long computations written as generators that yield now and then, so they can run whole at once
// or in slices between display frames.

export type Steps<T> = Generator<void, T, void>;

// Work units (nodes, tokens, lines) between two yields of a stepped computation.
export const UNITS_PER_YIELD = 2048;
// Time one slice may take before the page gets the thread back for a frame.
export const SLICE_MS = 8;

export function drain<T>(steps: Steps<T>): T {
  for (;;) {
    const next = steps.next();
    if (next.done) return next.value;
  }
}

// Runs one slice; true and the value when finished.
function runSlice<T>(steps: Steps<T>, budgetMs: number): { done: true; value: T } | { done: false } {
  const end = performance.now() + budgetMs;
  for (;;) {
    const next = steps.next();
    if (next.done) return { done: true, value: next.value };
    if (performance.now() >= end) return { done: false };
  }
}

const later = (run: () => void): (() => void) => {
  if (typeof MessageChannel === "undefined") {
    const timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  }
  const channel = new MessageChannel();
  channel.port1.onmessage = run;
  channel.port2.postMessage(null);
  return () => channel.port1.close();
};

// The first slice runs at once; the rest after the page had its turn. Gives back a cancel.
export function runSliced<T>(steps: Steps<T>, onDone: (value: T) => void, budgetMs = SLICE_MS): () => void {
  let cancelled = false;
  let cancelNext = () => {};
  const go = () => {
    if (cancelled) return;
    const slice = runSlice(steps, budgetMs);
    if (slice.done) onDone(slice.value);
    else cancelNext = later(go);
  };
  go();
  return () => {
    cancelled = true;
    cancelNext();
  };
}
