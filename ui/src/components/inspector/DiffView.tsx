import { CheckCircle2, Pin, X } from "lucide-react";
import { useState } from "react";
import type { Dictionary } from "../../i18n";
import { diffLinesSteps, type DiffLine, type DiffResult } from "../../lib/diffLines";
import { statusClass } from "../../lib/format";
import type { ShownText } from "../../lib/responseText";
import type { Baseline } from "../../store/uiStore";
import { BUTTON } from "../ui";
import { useSlicedValue } from "../useSlicedValue";
import { formatText } from "../../i18n/format";
import { Filled } from "../Filled";

// Diff lines drawn before the user asks for all of them.
export const DIFF_LINES_SHOWN = 4000;
// Time one slice of a comparison may take: longer than a typing frame's, since nothing is typed
// in the diff, but short enough that the page still paints.
const DIFF_SLICE_MS = 32;

// Lines per block of the drawn diff; the page lays out only the blocks in view, each estimated
// from its line count until then.
const BLOCK_LINES = 200;
const LINE_PX = 16;

const lineBlocks = (lines: DiffLine[]) =>
  Array.from({ length: Math.ceil(lines.length / BLOCK_LINES) }, (_, b) => lines.slice(b * BLOCK_LINES, (b + 1) * BLOCK_LINES));

const LINE_LOOK: Record<DiffLine["type"], { sign: string; className: string }> = {
  added: { sign: "+", className: "bg-emerald-950 text-emerald-400" },
  removed: { sign: "-", className: "bg-rose-950 text-rose-400" },
  unchanged: { sign: " ", className: "text-slate-300" },
};

interface DiffViewProps {
  t: Dictionary;
  baseline: Baseline | null;
  // The current formatted body, laid out as the comparison needs it.
  current: ShownText;
  status: number;
  envName: string;
  onPin: () => void;
  onClear: () => void;
}

const StatusBadge = ({ status }: { status: number }) => (
  <span className={`rounded border px-1 font-mono ${statusClass(status)}`}>{status}</span>
);

// One side of the comparison: its status and the environment it was answered in.
const Side = ({ status, envName }: { status: number; envName: string }) => (
  <>
    <StatusBadge status={status} /> <span className="text-slate-300">{envName}</span>
  </>
);

export function DiffView({ t, baseline, current, status, envName, onPin, onClear }: DiffViewProps) {
  // Long texts are compared between frames; until then the comparison reads as pending.
  const compared = useSlicedValue(
    function* (): Generator<void, { baseline: Baseline; current: ShownText; result: DiffResult } | null, void> {
      if (!baseline) return null;
      const text = yield* current.fullSteps();
      return { baseline, current, result: yield* diffLinesSteps(baseline.bodyFormatted, text) };
    },
    [baseline, current],
    DIFF_SLICE_MS,
  );
  const result = compared && compared.baseline === baseline && compared.current === current ? compared.result : null;
  // The show-all choice belongs to one comparison: a new baseline or text starts cut again.
  const [showAllFor, setShowAllFor] = useState<unknown>(null);
  if (baseline && !result) {
    return (
      <p className="p-6 text-center text-xs text-slate-500" data-testid="diff-pending">
        …
      </p>
    );
  }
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
  // An identical comparison draws no lines (and so never needs them made).
  const showAll = result.identical || showAllFor === result || result.count <= DIFF_LINES_SHOWN;
  const lines = result.identical ? [] : showAll ? result.lines : result.head(DIFF_LINES_SHOWN);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid="diff-view">
      <div className="flex flex-wrap items-center gap-1.5 text-xs text-slate-400">
        <Filled
          template={t.labelled}
          values={{ label: t.diffBaselineLabel, value: <Side status={baseline.status} envName={baseline.envName} /> }}
        />
        <span>{t.diffVs}</span>
        <Filled template={t.labelled} values={{ label: t.diffCurrentLabel, value: <Side status={status} envName={envName} /> }} />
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
        <p className="flex items-center gap-1.5 text-xs text-emerald-400" data-testid="diff-identical">
          <CheckCircle2 size={14} />
          {t.diffIdentical}
        </p>
      ) : (
        <>
          {!showAll && (
            <p className="flex items-center gap-2 rounded-md border border-amber-500/40 bg-amber-950 px-2 py-1 text-xs text-amber-400">
              <span className="flex-1">
                {formatText(t.diffLinesCut, { shown: DIFF_LINES_SHOWN, total: result.count })}
              </span>
              <button type="button" onClick={() => setShowAllFor(result)} className="rounded border border-amber-500/40 px-1.5">
                {t.showFullBody}
              </button>
            </p>
          )}
          <div className="min-h-0 flex-1 overflow-auto rounded-md bg-slate-950 font-mono text-xs">
            {lineBlocks(lines).map((block, b) => (
              <div key={b} style={{ contentVisibility: "auto", containIntrinsicSize: `auto ${block.length * LINE_PX}px` }}>
                {block.map((line, i) => (
                  <div key={i} className={`flex gap-2 px-2 ${LINE_LOOK[line.type].className}`} data-diff={line.type}>
                    <span className="w-10 shrink-0 text-right text-slate-600">{line.oldLineNum ?? ""}</span>
                    <span className="w-10 shrink-0 text-right text-slate-600">{line.newLineNum ?? ""}</span>
                    <span className="w-3 shrink-0">{LINE_LOOK[line.type].sign}</span>
                    <span className="break-all whitespace-pre-wrap">{line.text}</span>
                  </div>
                ))}
              </div>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
