import { ListChecks, Play } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import * as runner from "../../store/actions/runnerActions";
import { activeEnvVars } from "../../store/derived";
import type { CollectionRunProgress, CollectionRunReport } from "../../types";
import { FIELD } from "../ui";
import { CancelRunButton } from "./CancelRunButton";
import type { PanelProps } from "./panelProps";
import { RunnerReportView } from "./RunnerReportView";
import { RunnerStepList } from "./RunnerStepList";
import { useRunCancel } from "./useRunCancel";
import { useRunnerProgress } from "./useRunnerProgress";

// How long after a run ended a click on the Run button (where Cancel just was) is ignored.
export const RUN_END_GUARD_MS = 600;

export function RunnerPanel({ t, store, state }: PanelProps) {
  const { collections } = state;
  const [collectionId, setCollectionId] = useState(() => state.activeCollectionId || collections[0]?.id || "");
  const collection = collections.find((c) => c.id === collectionId) ?? collections[0] ?? null;
  const allIds = () => collection?.requests.map((r) => r.id) ?? [];
  const [selected, setSelected] = useState<string[]>(allIds);
  const [delay, setDelay] = useState("0");
  const [stopOnFailure, setStopOnFailure] = useState(false);
  const [persistVars, setPersistVars] = useState(true);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<CollectionRunProgress | null>(null);
  const [report, setReport] = useState<CollectionRunReport | null>(null);
  const [format, setFormat] = useState<runner.ReportFormat>("markdown");
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  const cancel = useRunCancel((runId) => void runner.cancelRun(store, runId));
  // Set while a run of this panel is going on; when it ended, on the page's clock.
  const ownRun = useRef(false);
  const endedAt = useRef(Number.NEGATIVE_INFINITY);
  useRunnerProgress(setProgress, (p) => {
    // This run's id is that of the first step reported after it started.
    if (ownRun.current && p.stepIndex === 0) cancel.learnId(p.runId);
  });

  // A different collection starts with all of its requests selected.
  const shownCollectionId = useRef(collection?.id);
  useEffect(() => {
    if (shownCollectionId.current === collection?.id) return;
    shownCollectionId.current = collection?.id;
    setSelected(allIds());
  }, [collection?.id]);

  const run = async () => {
    if (!collection || selected.length === 0) return;
    if (performance.now() - endedAt.current < RUN_END_GUARD_MS) return;
    setRunning(true);
    setProgress(null);
    setReport(null);
    cancel.begin();
    ownRun.current = true;
    const options = { delayMs: runner.clampDelay(delay), stopOnFailure, persistExtractedVars: persistVars };
    const request = runner.runRequestFor(collection, selected, activeEnvVars(store.get().environments), options);
    const answer = await runner.runCollection(store, request);
    ownRun.current = false;
    if (!shown.current) return;
    endedAt.current = performance.now();
    setReport(answer);
    setRunning(false);
  };

  return (
    <div className="flex h-full flex-col gap-3 overflow-hidden p-3" data-testid="runner-panel">
      <div className="flex shrink-0 flex-wrap items-center gap-3 rounded-lg border border-slate-800 bg-slate-900 p-2 text-xs text-slate-300">
        <ListChecks size={16} className="text-indigo-400" />
        <span className="font-semibold text-slate-100">{t.runnerTitle}</span>
        <select
          aria-label={t.runnerSelectCollection}
          className={`${FIELD} w-56`}
          value={collection?.id ?? ""}
          onChange={(e) => setCollectionId(e.target.value)}
        >
          {collections.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name} ({c.requests.length})
            </option>
          ))}
        </select>
        <label className="flex items-center gap-1.5">
          {t.runnerDelayMs}
          <input
            type="number"
            min={0}
            max={runner.MAX_RUN_DELAY_MS}
            className={`${FIELD} w-24`}
            value={delay}
            onChange={(e) => setDelay(e.target.value)}
            onBlur={() => setDelay(String(runner.clampDelay(delay)))}
            data-testid="runner-delay"
          />
        </label>
        <label className="flex items-center gap-1.5">
          <input type="checkbox" checked={stopOnFailure} onChange={(e) => setStopOnFailure(e.target.checked)} />
          {t.runnerStopOnFailure}
        </label>
        <label className="flex items-center gap-1.5">
          <input type="checkbox" checked={persistVars} onChange={(e) => setPersistVars(e.target.checked)} />
          {t.runnerPersistVars}
        </label>
        <span className="flex-1" />
        {running ? (
          <CancelRunButton
            t={t}
            label={t.runnerCancel}
            testId="runner-cancel"
            className="flex h-7 items-center gap-1.5 rounded-md bg-rose-600 px-3 font-medium text-white hover:bg-rose-500 disabled:opacity-60"
            cancel={cancel}
          />
        ) : (
          <button
            type="button"
            className="flex h-7 items-center gap-1.5 rounded-md bg-indigo-600 px-3 font-medium text-white hover:bg-indigo-500 disabled:opacity-60"
            disabled={!collection || selected.length === 0}
            onClick={() => void run()}
            data-testid="runner-run"
          >
            <Play size={13} />
            {t.runnerRun}
          </button>
        )}
      </div>
      <div className="grid min-h-0 flex-1 grid-cols-1 gap-3 overflow-auto lg:grid-cols-12 lg:overflow-hidden">
        <RunnerStepList
          t={t}
          collection={collection}
          selected={selected}
          onToggle={(id) => setSelected((ids) => runner.toggleSelection(ids, id))}
          onSelectAll={() => setSelected(allIds())}
          onSelectNone={() => setSelected([])}
        />
        <RunnerReportView
          t={t}
          running={running}
          progress={progress}
          report={report}
          format={format}
          onFormat={setFormat}
          onCopy={() => report && void runner.copyReport(store, t, runner.reportText(report, format))}
          onSave={() => report && void runner.saveReport(store, t, report, format)}
        />
      </div>
    </div>
  );
}
