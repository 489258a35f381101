import * as commands from "../../api/commands";
import { notifyFailure } from "../texts";
import type { BenchmarkProgress, BenchmarkReport } from "../../types";
import { activeEnvVars } from "../derived";
import type { UiStore } from "../uiStore";

// The core's bounds on one run: requests in flight at once, and requests in all.
export const BENCH_MAX_CONCURRENCY = 64;
export const BENCH_MAX_TOTAL = 2000;

// A field's entry as a run size: rounded, within 1..max; anything that is not a number is 1.
export function benchFieldValue(entry: string | number, max: number): number {
  const value = typeof entry === "number" ? entry : entry.trim() === "" ? Number.NaN : Number(entry);
  if (!Number.isFinite(value)) return 1;
  return Math.min(max, Math.max(1, Math.round(value)));
}

// Runs the active request as a load benchmark; every progress message reaches `onProgress`
// as it arrives. A failure is shown as a toast and answers null.
export async function runActiveBenchmark(
  store: UiStore,
  fields: { concurrency: number; totalRequests: number },
  onProgress: (progress: BenchmarkProgress) => void,
): Promise<BenchmarkReport | null> {
  const { activeRequest, environments } = store.get();
  try {
    return await commands.runBenchmark(
      {
        request: activeRequest,
        concurrency: benchFieldValue(fields.concurrency, BENCH_MAX_CONCURRENCY),
        totalRequests: benchFieldValue(fields.totalRequests, BENCH_MAX_TOTAL),
        envVariables: activeEnvVars(environments),
      },
      onProgress,
    );
  } catch (failure) {
    notifyFailure(store, failure);
    return null;
  }
}

// The run's id arrives with its progress messages, the first one as soon as the run is registered.
export async function cancelBenchmarkRun(store: UiStore, runId: string): Promise<void> {
  try {
    await commands.cancelBenchmark(runId);
  } catch (failure) {
    notifyFailure(store, failure);
  }
}
