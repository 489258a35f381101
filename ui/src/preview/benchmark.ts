import { timeId } from "../lib/random";
import type { BenchmarkConfig, BenchmarkProgress, BenchmarkReport } from "../types";
import { round2, sleep } from "./state";

// The core's bound on one benchmark's requests.
const MAX_REQUESTS = 2000;
// Pause before each progress message, so the panel shows the run moving.
const PROGRESS_PAUSE_MS = 35;
// Progress is reported about five times per run.
const PROGRESS_STEPS = 5;

const simulatedLatency = (r: number) => 8 + (r % 19) * 1.4;
const simulatedQps = (r: number) => round2(r / Math.max(0.05, 0.003 * r));

export function latencyFigures(latencies: number[]) {
  const sorted = [...latencies].sort((a, b) => a - b);
  if (sorted.length === 0) return { minMs: 0, avgMs: 0, p50Ms: 0, p95Ms: 0, p99Ms: 0, maxMs: 0 };
  const at = (p: number) => round2(sorted[Math.round((p / 100) * (sorted.length - 1))]);
  return {
    minMs: round2(sorted[0]),
    avgMs: round2(sorted.reduce((sum, x) => sum + x, 0) / sorted.length),
    p50Ms: at(50),
    p95Ms: at(95),
    p99Ms: at(99),
    maxMs: round2(sorted[sorted.length - 1]),
  };
}

export async function simulateBenchmark(
  config: BenchmarkConfig,
  onProgress: (progress: BenchmarkProgress) => void,
): Promise<BenchmarkReport> {
  const n = Math.min(MAX_REQUESTS, Math.max(1, Math.floor(Number(config.totalRequests) || 0)));
  const runId = timeId("bench-");
  const every = Math.max(1, Math.floor(n / PROGRESS_STEPS));
  const latencies: number[] = [];
  for (let r = 1; r <= n; r += 1) {
    latencies.push(simulatedLatency(r));
    if (r % every === 0 || r === n) {
      await sleep(PROGRESS_PAUSE_MS);
      onProgress({ runId, completed: r, total: n, succeeded: r, failed: 0, elapsedMs: 3 * r, currentQps: simulatedQps(r) });
    }
  }
  return {
    runId,
    cancelled: false,
    totalRequests: n,
    completed: n,
    succeeded: n,
    failed: 0,
    elapsedMs: Math.max(50, 3 * n),
    qps: simulatedQps(n),
    ...latencyFigures(latencies),
    statusHistogram: { "200": n },
  };
}
