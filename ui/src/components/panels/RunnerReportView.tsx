import { CheckCircle2, Copy, Download, Loader2, XCircle } from "lucide-react";
import type { Dictionary } from "../../i18n";
import { formatDuration, statusClass } from "../../lib/format";
import type { ReportFormat } from "../../store/actions/runnerActions";
import type { CollectionRunProgress, CollectionRunReport, CollectionRunStepResult } from "../../types";
import { MethodBadge } from "../MethodBadge";
import { BUTTON, FIELD } from "../ui";
import { formatText } from "../../i18n/format";
import { assertionKindName } from "../../i18n/names";

interface RunnerReportViewProps {
  t: Dictionary;
  running: boolean;
  progress: CollectionRunProgress | null;
  report: CollectionRunReport | null;
  format: ReportFormat;
  onFormat: (format: ReportFormat) => void;
  onCopy: () => void;
  onSave: () => void;
}

export function RunnerReportView(props: RunnerReportViewProps) {
  const { t, running, progress, report } = props;
  return (
    <section className="flex min-h-0 flex-col gap-2 overflow-auto rounded-lg border border-slate-800 bg-slate-900 p-3 lg:col-span-8">
      {running && (
        <div className="flex items-center gap-2 text-xs text-indigo-300" data-testid="runner-progress">
          <Loader2 size={14} className="animate-spin" />
          <span className="flex-1 truncate">
            {t.runnerRunning}{" "}
            {progress && `[${progress.stepIndex + 1}/${progress.totalSteps}] ${progress.requestName}`}
          </span>
          {progress && <span className="font-mono text-slate-400">{formatDuration(progress.durationMs)}</span>}
        </div>
      )}
      {!running && !report && (
        <p className="m-auto max-w-md text-center text-xs text-slate-500" data-testid="runner-no-result">
          {t.runnerNoResult}
        </p>
      )}
      {report && (
        <>
          <div className="flex flex-wrap items-center gap-3 text-xs" data-testid="runner-summary">
            <span className="text-emerald-400">
              {formatText(t.labelled, { label: t.runnerPassed, value: `${report.passedSteps}/${report.totalSteps}` })}
            </span>
            <span className="text-rose-400">{formatText(t.labelled, { label: t.runnerFailed, value: report.failedSteps })}</span>
            <span className="text-slate-300">
              {formatText(t.labelled, { label: t.runnerAssertions, value: `${report.passedAssertions}/${report.totalAssertions}` })}
            </span>
            <span className="text-slate-300">
              {formatText(t.labelled, { label: t.runnerDuration, value: formatDuration(report.totalDurationMs) })}
            </span>
            {report.cancelled && (
              <span className="rounded border border-amber-500/40 px-1.5 text-amber-400" data-testid="runner-cancelled">
                {t.runnerCancelled}
              </span>
            )}
            <span className="flex-1" />
            <select
              className={FIELD}
              value={props.format}
              onChange={(e) => props.onFormat(e.target.value as ReportFormat)}
              aria-label={t.reportFormat}
            >
              <option value="markdown">{t.runnerExportMd}</option>
              <option value="junit">{t.runnerExportJunit}</option>
            </select>
            <button type="button" className={BUTTON} onClick={props.onCopy}>
              <Copy size={13} />
              {t.runnerCopyReport}
            </button>
            <button type="button" className={BUTTON} onClick={props.onSave}>
              <Download size={13} />
              {t.runnerSaveReport}
            </button>
          </div>
          <ul className="flex flex-col gap-2">
            {report.steps.map((step) => (
              <StepCard key={step.stepIndex} t={t} step={step} />
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

function StepCard({ t, step }: { t: Dictionary; step: CollectionRunStepResult }) {
  const tone = step.passed ? "border-emerald-500/40 bg-emerald-950/40" : "border-rose-500/40 bg-rose-950/40";
  return (
    <li className={`flex flex-col gap-1.5 rounded-md border p-2 ${tone}`} data-testid="runner-step-card">
      <div className="flex items-center gap-2 text-xs">
        {step.passed ? (
          <CheckCircle2 size={14} className="shrink-0 text-emerald-400" />
        ) : (
          <XCircle size={14} className="shrink-0 text-rose-400" />
        )}
        <MethodBadge method={step.method} />
        <span className="shrink-0 font-semibold text-slate-200">{step.requestName}</span>
        <span className="min-w-0 flex-1 truncate font-mono text-[10px] text-slate-500">{step.resolvedUrl}</span>
        {step.status !== null && (
          <span className={`rounded border px-1 font-mono text-[10px] ${statusClass(step.status)}`} data-testid="runner-step-status">
            {step.status}
          </span>
        )}
        <span className="font-mono text-[10px] text-slate-400">{formatDuration(step.durationMs)}</span>
      </div>
      {step.error !== null && (
        <p className="font-mono text-[11px] text-rose-400" data-testid="runner-step-error">
          {step.error}
        </p>
      )}
      {(step.extractedVars.length > 0 || step.assertions.length > 0) && (
        <div className="flex flex-wrap gap-1">
          {step.extractedVars.map((v, i) => (
            <span key={`x${i}`} className="rounded bg-indigo-950 px-1.5 font-mono text-[10px] text-indigo-300">
              {v.targetVar} = {v.matched ? v.value : t.extractMiss}
            </span>
          ))}
          {step.assertions.map((a, i) => (
            <span
              key={`a${i}`}
              className={`rounded px-1.5 font-mono text-[10px] ${a.passed ? "bg-emerald-950 text-emerald-400" : "bg-rose-950 text-rose-400"}`}
            >
              {a.passed ? "✓" : "✗"} {assertionKindName(t, a.kind)} ({a.actual})
            </span>
          ))}
        </div>
      )}
    </li>
  );
}
