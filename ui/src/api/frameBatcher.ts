// Fallback interval where the page offers no display-frame scheduling.
const FALLBACK_FRAME_MS = 16;

export interface FrameBatcher<T> {
  push(item: T): void;
  flushNow(): void;
  clear(): void;
  dispose(): void;
}

type Scheduled = { kind: "frame"; handle: number } | { kind: "timer"; handle: ReturnType<typeof setTimeout> };

// Collects pushed items and hands them over at most once per display frame.
export function createFrameBatcher<T>(onFlush: (batch: T[]) => void): FrameBatcher<T> {
  let buffer: T[] = [];
  let scheduled: Scheduled | null = null;
  let disposed = false;

  const cancel = () => {
    if (!scheduled) return;
    if (scheduled.kind === "frame") cancelAnimationFrame(scheduled.handle);
    else clearTimeout(scheduled.handle);
    scheduled = null;
  };

  const flushNow = () => {
    cancel();
    if (disposed || buffer.length === 0) return;
    const batch = buffer;
    buffer = [];
    onFlush(batch);
  };

  const schedule = () => {
    if (typeof requestAnimationFrame === "function") {
      scheduled = { kind: "frame", handle: requestAnimationFrame(flushNow) };
    } else {
      scheduled = { kind: "timer", handle: setTimeout(flushNow, FALLBACK_FRAME_MS) };
    }
  };

  const clear = () => {
    cancel();
    buffer = [];
  };

  return {
    push(item: T) {
      if (disposed) return;
      buffer.push(item);
      if (!scheduled) schedule();
    },
    flushNow,
    clear,
    dispose() {
      disposed = true;
      clear();
    },
  };
}
