import type { Dictionary } from "../../i18n";
import type { CollectionFile } from "../../types";
import { MethodBadge } from "../MethodBadge";
import { BUTTON } from "../ui";
import { formatText } from "../../i18n/format";

interface RunnerStepListProps {
  t: Dictionary;
  collection: CollectionFile | null;
  selected: string[];
  onToggle: (id: string) => void;
  onSelectAll: () => void;
  onSelectNone: () => void;
}

export function RunnerStepList({ t, collection, selected, onToggle, onSelectAll, onSelectNone }: RunnerStepListProps) {
  const requests = collection?.requests ?? [];
  return (
    <section className="flex min-h-0 flex-col rounded-lg border border-slate-800 bg-slate-900 lg:col-span-4">
      <header className="flex items-center gap-2 border-b border-slate-800 px-3 py-2">
        <span className="flex-1 text-xs font-semibold text-slate-300" data-testid="runner-steps-header">
          {formatText(t.counted, { label: t.runnerSteps, count: `${selected.length}/${requests.length}` })}
        </span>
        <button type="button" className={BUTTON} onClick={onSelectAll}>
          {t.runnerSelectAll}
        </button>
        <button type="button" className={BUTTON} onClick={onSelectNone}>
          {t.runnerSelectNone}
        </button>
      </header>
      <ul className="min-h-0 flex-1 overflow-auto p-2">
        {requests.map((request, index) => {
          const ticked = selected.includes(request.id);
          const assertions = request.assertions.filter((a) => a.enabled).length;
          const extractors = request.extractors.filter((e) => e.enabled).length;
          return (
            <li key={request.id} data-testid="runner-step-row" className={ticked ? "" : "opacity-60"}>
              <label className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 hover:bg-slate-800">
                <input type="checkbox" checked={ticked} onChange={() => onToggle(request.id)} aria-label={request.name} />
                <span className="w-5 text-right font-mono text-[10px] text-slate-500">{index + 1}</span>
                <MethodBadge method={request.method} />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="truncate text-xs text-slate-200">{request.name}</span>
                  <span className="truncate font-mono text-[10px] text-slate-500">{request.url}</span>
                </span>
                {assertions > 0 && (
                  <span className="rounded bg-slate-800 px-1 font-mono text-[10px] text-slate-400">A:{assertions}</span>
                )}
                {extractors > 0 && (
                  <span className="rounded bg-slate-800 px-1 font-mono text-[10px] text-slate-400">E:{extractors}</span>
                )}
              </label>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
