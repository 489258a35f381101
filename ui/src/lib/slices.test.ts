import { describe, expect, it } from "vitest";
import { drain, runSliced, type Steps } from "./slices";

function* counting(limit: number, log: number[]): Steps<number> {
  for (let i = 0; i < limit; i += 1) {
    log.push(i);
    yield;
  }
  return limit;
}

describe("runSliced", () => {
  it("finishes a short computation in the first slice", () => {
    let got: number | null = null;
    runSliced(counting(3, []), (v) => (got = v));
    expect(got).toBe(3);
  });

  it("continues a long one after the page had its turn, and a cancel stops it", async () => {
    const log: number[] = [];
    let got: number | null = null;
    const stopLong = runSliced(counting(Number.MAX_SAFE_INTEGER, log), (v) => (got = v), 0);
    expect(log).toHaveLength(1);
    await new Promise((r) => setTimeout(r, 20));
    stopLong();
    expect(log.length).toBeGreaterThan(1);

    const stopped: number[] = [];
    const cancel = runSliced(counting(Number.MAX_SAFE_INTEGER, stopped), () => {}, 0);
    cancel();
    await new Promise((r) => setTimeout(r, 20));
    expect(stopped).toHaveLength(1);
    expect(got).toBeNull();
  });

  it("drain runs a computation whole", () => {
    expect(drain(counting(5, []))).toBe(5);
  });
});
