import { CheckCircle2, Pin, X } from "lucide-react";
import { useMemo, useState } from "react";
import type { Dictionary } from "../../i18n";
import { diffLines, type DiffLine } from "../../lib/diffLines";
import { statusClass } from "../../lib/format";
import type { Baseline } from "../../store/uiStore";
import { BUTTON } from "../ui";

// Diff lines drawn before the user asks for all of them.
export const DIFF_LINES_SHOWN = 4000;

const LINE_LOOK: Record<DiffLine["type"], { sign: string; className: string }> = {
  added: { sign: "+", className: "bg-emerald-950 text-emerald-400" },
  removed: { sign: "-", className: "bg-rose-950 text-rose-400" },
  unchanged: { sign: " ", className: "text-slate-300" },
};

interface DiffViewProps {
  t: Dictionary;
  baseline: Baseline | null;
  current: string;
  status: number;
  envName: string;
  onPin: () => void;
  onClear: () => void;
}

const StatusBadge = ({ status }: { status: number }) => (
  <span className={`rounded border px-1 font-mono ${statusClass(status)}`}>{status}</span>
);

export function DiffView({ t, baseline, current, status, envName, onPin, onClear }: DiffViewProps) {
  const result = useMemo(() => (baseline ? diffLines(baseline.bodyFormatted, current) : null), [baseline, current]);
  // The show-all choice belongs to one comparison: a new baseline or text starts cut again.
  const [showAllFor, setShowAllFor] = useState<unknown>(null);
  if (!baseline || !result) {
    return (
      <div className="flex flex-col items-center gap-3 p-6 text-center text-xs text-slate-500">
        <p>{t.diffNoBaseline}</p>
        <button type="button" className={BUTTON} onClick={onPin}>
          <Pin size={13} />
          {t.pinBaseline}
        </button>
      </div>
    );
  }
  const showAll = showAllFor === result || result.lines.length <= DIFF_LINES_SHOWN;
  const lines = showAll ? result.lines : result.lines.slice(0, DIFF_LINES_SHOWN);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid="diff-view">
      <div className="flex flex-wrap items-center gap-1.5 text-xs text-slate-400">
        <span>{t.diffBaselineLabel}:</span>
        <StatusBadge status={baseline.status} />
        <span className="text-slate-300">{baseline.envName}</span>
        <span>vs</span>
        <span>{t.diffCurrentLabel}:</span>
        <StatusBadge status={status} />
        <span className="text-slate-300">{envName}</span>
        <span className="flex-1" />
        <span className="text-emerald-400" data-testid="diff-added">
          +{result.added} {t.diffAdded}
        </span>
        <span className="text-rose-400" data-testid="diff-removed">
          -{result.removed} {t.diffRemoved}
        </span>
        <button type="button" title={t.clearBaseline} onClick={onClear} className="text-slate-500 hover:text-rose-400">
          <X size={14} />
        </button>
      </div>
      {result.identical ? (
        <p className="flex items-center gap-1.5 text-xs text-emerald-400">
          <CheckCircle2 size={14} />
          {t.diffIdentical}
        </p>
      ) : (
        <>
          {!showAll && (
            <p className="flex items-center gap-2 rounded-md border border-amber-500/40 bg-amber-950 px-2 py-1 text-xs text-amber-400">
              <span className="flex-1">
                {DIFF_LINES_SHOWN} / {result.lines.length} lines
              </span>
              <button type="button" onClick={() => setShowAllFor(result)} className="rounded border border-amber-500/40 px-1.5">
                {t.showFullBody}
              </button>
            </p>
          )}
          <div className="min-h-0 flex-1 overflow-auto rounded-md bg-slate-950 font-mono text-xs">
            {lines.map((line, i) => (
              <div key={i} className={`flex gap-2 px-2 ${LINE_LOOK[line.type].className}`} data-diff={line.type}>
                <span className="w-10 shrink-0 text-right text-slate-600">{line.oldLineNum ?? ""}</span>
                <span className="w-10 shrink-0 text-right text-slate-600">{line.newLineNum ?? ""}</span>
                <span className="w-3 shrink-0">{LINE_LOOK[line.type].sign}</span>
                <span className="break-all whitespace-pre-wrap">{line.text}</span>
              </div>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
