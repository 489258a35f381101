import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFrameBatcher } from "./frameBatcher";

describe("FrameBatcher", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("hands ten pushes within one frame over as one batch in push order", () => {
    const flush = vi.fn();
    const batcher = createFrameBatcher<number>(flush);
    for (let i = 0; i < 10; i += 1) batcher.push(i);
    expect(flush).not.toHaveBeenCalled();
    vi.advanceTimersToNextFrame();
    expect(flush).toHaveBeenCalledTimes(1);
    expect(flush).toHaveBeenCalledWith([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it("flushNow on an empty buffer does not call the handler", () => {
    const flush = vi.fn();
    createFrameBatcher<number>(flush).flushNow();
    expect(flush).not.toHaveBeenCalled();
  });

  it("flushNow hands over at once and cancels the scheduled flush", () => {
    const flush = vi.fn();
    const batcher = createFrameBatcher<number>(flush);
    batcher.push(1);
    batcher.flushNow();
    vi.advanceTimersToNextFrame();
    expect(flush.mock.calls).toEqual([[[1]]]);
  });

  it("clear drops the buffer and the scheduled flush", () => {
    const flush = vi.fn();
    const batcher = createFrameBatcher<number>(flush);
    batcher.push(1);
    batcher.clear();
    vi.advanceTimersByTime(100);
    expect(flush).not.toHaveBeenCalled();
    batcher.push(2);
    vi.advanceTimersToNextFrame();
    expect(flush).toHaveBeenCalledWith([2]);
  });

  it("ignores pushes after dispose", () => {
    const flush = vi.fn();
    const batcher = createFrameBatcher<number>(flush);
    batcher.push(1);
    batcher.dispose();
    batcher.push(2);
    batcher.flushNow();
    vi.advanceTimersByTime(100);
    expect(flush).not.toHaveBeenCalled();
  });

  it("falls back to a 16 ms timer without display-frame scheduling", () => {
    vi.stubGlobal("requestAnimationFrame", undefined);
    const flush = vi.fn();
    const batcher = createFrameBatcher<string>(flush);
    batcher.push("a");
    batcher.push("b");
    vi.advanceTimersByTime(15);
    expect(flush).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(flush).toHaveBeenCalledWith(["a", "b"]);
  });
});
