import type { BenchmarkProgress, BenchmarkReport } from "../../types";

// Narrowest a histogram bar is drawn, in percent, so a rare outcome stays visible.
const MIN_BAR_PERCENT = 4;

export function benchPercent(progress: BenchmarkProgress | null): number {
  if (!progress) return 0;
  return Math.min(100, Math.round((progress.completed / progress.total) * 100));
}

// The progress line of a finished run, from its report.
export function reportProgress(report: BenchmarkReport): BenchmarkProgress {
  return {
    runId: report.runId,
    completed: report.completed,
    total: report.totalRequests,
    succeeded: report.succeeded,
    failed: report.failed,
    elapsedMs: report.elapsedMs,
    currentQps: report.qps,
  };
}

export function benchErrorRate(report: BenchmarkReport | null): string {
  if (!report || report.completed <= 0) return "0.00";
  return ((report.failed / report.completed) * 100).toFixed(2);
}

export function histogramBarPercent(count: number, completed: number): number {
  return Math.max(MIN_BAR_PERCENT, Math.round((count / Math.max(1, completed)) * 100));
}

// Status keys (2xx and 3xx) that count as successes.
export const isSuccessKey = (key: string) => key.startsWith("2") || key.startsWith("3");

// The histogram in the record's key order: the core writes its keys in ascending byte order,
// which a parsed object loses for keys that look like integers.
export function histogramRows(histogram: Record<string, number>): Array<[string, number]> {
  return Object.entries(histogram).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}
