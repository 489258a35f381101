import type { Dictionary } from "../../i18n";
import { formatDuration } from "../../lib/format";
import type { BenchmarkReport } from "../../types";
import { benchErrorRate, histogramBarPercent, histogramRows, isSuccessKey } from "./benchFigures";

const CARD = "rounded-lg border border-slate-800 bg-slate-900 p-3";

function FigureCard({ label, value, tone }: { label: string; value: string; tone?: string }) {
  return (
    <div className={CARD} data-testid="bench-card">
      <div className="text-[11px] uppercase tracking-wide text-slate-500">{label}</div>
      <div className={`mt-1 font-mono text-lg font-semibold ${tone ?? "text-slate-100"}`}>{value}</div>
    </div>
  );
}

// The figures of a finished run: throughput, latencies, error rate and the status histogram.
export function BenchReportView({ t, report }: { t: Dictionary; report: BenchmarkReport }) {
  const failedTone = report.failed > 0 ? "text-rose-400" : "text-emerald-400";
  return (
    <div className="flex flex-col gap-3" data-testid="bench-report">
      <div className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-6">
        <FigureCard label={t.benchQps} value={String(report.qps)} />
        <FigureCard label="P50" value={formatDuration(report.p50Ms)} />
        <FigureCard label="P95" value={formatDuration(report.p95Ms)} />
        <FigureCard label="P99" value={formatDuration(report.p99Ms)} />
        <FigureCard label={t.benchAvgMin} value={`${formatDuration(report.avgMs)} / ${formatDuration(report.minMs)}`} />
        <FigureCard label={t.benchErrorRate} value={`${benchErrorRate(report)}% (${report.failed})`} tone={failedTone} />
      </div>
      <div className={CARD} data-testid="bench-histogram">
        <div className="mb-2 text-xs font-semibold text-slate-300">{t.benchHistogram}</div>
        <div className="flex flex-col gap-1.5">
          {histogramRows(report.statusHistogram).map(([key, count]) => (
            <div key={key} className="flex items-center gap-2 text-xs" data-testid="bench-histogram-row">
              <span className="w-24 shrink-0 font-mono text-slate-300">{key}</span>
              <div className="h-3 flex-1 overflow-hidden rounded bg-slate-950">
                <div
                  className={`h-full rounded ${isSuccessKey(key) ? "bg-emerald-500" : "bg-rose-500"}`}
                  style={{ width: `${histogramBarPercent(count, report.completed)}%` }}
                  data-testid="bench-histogram-bar"
                />
              </div>
              <span className="w-14 shrink-0 text-right font-mono text-slate-400">{count}</span>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
