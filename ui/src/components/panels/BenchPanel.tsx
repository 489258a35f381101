import { Gauge, Play } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import {
  BENCH_MAX_CONCURRENCY,
  BENCH_MAX_TOTAL,
  benchFieldValue,
  cancelBenchmarkRun,
  runActiveBenchmark,
} from "../../store/actions/benchActions";
import type { BenchmarkProgress, BenchmarkReport } from "../../types";
import { FIELD } from "../ui";
import { benchPercent, reportProgress } from "./benchFigures";
import { CancelRunButton } from "./CancelRunButton";
import { BenchReportView } from "./BenchReportView";
import type { PanelProps } from "./panelProps";
import { useRunCancel } from "./useRunCancel";
import { formatText } from "../../i18n/format";

// Field sizes a fresh panel starts with.
const INITIAL_CONCURRENCY = 8;
const INITIAL_TOTAL = 100;
// The start and cancel buttons: filled, keeping their colour under the pointer.
const ACTION = "flex h-7 shrink-0 items-center gap-1.5 rounded-md px-3 text-xs font-medium text-white disabled:opacity-50";

interface RunSizeFieldProps {
  label: string;
  testId: string;
  value: number;
  max: number;
  disabled: boolean;
  onChange: (value: number) => void;
}

// A run size, kept within 1..max as it is typed.
function RunSizeField({ label, testId, value, max, disabled, onChange }: RunSizeFieldProps) {
  return (
    <label className="flex items-center gap-1.5 text-xs text-slate-400">
      {label}
      <input
        type="number"
        min={1}
        max={max}
        className={`${FIELD} w-24`}
        data-testid={testId}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(benchFieldValue(e.target.value, max))}
      />
    </label>
  );
}

// Load benchmark of the active request: run sizes, live progress and the report of the last run.
export function BenchPanel({ t, store, state }: PanelProps) {
  const [concurrency, setConcurrency] = useState(INITIAL_CONCURRENCY);
  const [totalRequests, setTotalRequests] = useState(INITIAL_TOTAL);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<BenchmarkProgress | null>(null);
  const [report, setReport] = useState<BenchmarkReport | null>(null);
  const cancel = useRunCancel((runId) => void cancelBenchmarkRun(store, runId));
  // A run outlives the panel in the core; its answer is not shown once the panel is gone.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const start = async () => {
    setRunning(true);
    setProgress(null);
    setReport(null);
    cancel.begin();
    const answer = await runActiveBenchmark(store, { concurrency, totalRequests }, (message) => {
      if (!shown.current) return;
      cancel.learnId(message.runId);
      setProgress(message);
    });
    if (!shown.current) return;
    if (answer) {
      // Progress leaves every so many answers: the report's count is the run's last word.
      setProgress(reportProgress(answer));
      setReport(answer);
    }
    setRunning(false);
  };

  const request = state.activeRequest;
  const percent = benchPercent(progress);
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 overflow-auto p-4" data-testid="bench-panel">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h2 className="flex items-center gap-2 text-sm font-semibold text-slate-100">
            <Gauge size={16} className="text-indigo-400" />
            {t.benchTitle}
          </h2>
          <div className="mt-1 truncate font-mono text-[11px] text-slate-500" data-testid="bench-target">
            {formatText(t.benchTarget, { method: request.method, url: request.url })}
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <RunSizeField
            label={t.benchConcurrency}
            testId="bench-concurrency"
            value={concurrency}
            max={BENCH_MAX_CONCURRENCY}
            disabled={running}
            onChange={setConcurrency}
          />
          <RunSizeField
            label={t.benchTotal}
            testId="bench-total"
            value={totalRequests}
            max={BENCH_MAX_TOTAL}
            disabled={running}
            onChange={setTotalRequests}
          />
          {running ? (
            <CancelRunButton
              t={t}
              label={t.benchCancel}
              testId="bench-cancel"
              className={`${ACTION} bg-rose-500 hover:bg-rose-400`}
              cancel={cancel}
            />
          ) : (
            <button
              type="button"
              className={`${ACTION} bg-indigo-600 hover:bg-indigo-500`}
              onClick={() => void start()}
              data-testid="bench-start"
            >
              <Play size={13} />
              {t.benchStart}
            </button>
          )}
        </div>
      </div>

      {(running || progress) && (
        <div className="rounded-lg border border-slate-800 bg-slate-900 p-3" data-testid="bench-progress">
          <div className="flex items-center justify-between font-mono text-xs text-slate-300">
            <span data-testid="bench-progress-count">
              {`${progress?.completed ?? 0} / ${progress?.total ?? totalRequests} (${percent}%)`}
            </span>
            <span data-testid="bench-progress-qps">{progress ? formatText(t.benchRate, { qps: progress.currentQps }) : t.benchStarting}</span>
          </div>
          <div className="mt-2 h-2 overflow-hidden rounded bg-slate-950">
            <div className="h-full rounded bg-indigo-500" style={{ width: `${percent}%` }} data-testid="bench-progress-bar" />
          </div>
        </div>
      )}

      {report ? (
        <BenchReportView t={t} report={report} />
      ) : (
        <div className="flex flex-1 items-center justify-center text-xs text-slate-500" data-testid="bench-hint">
          {formatText(t.benchHint, { concurrency: t.benchConcurrency, total: t.benchTotal, start: t.benchStart })}
        </div>
      )}
    </div>
  );
}
