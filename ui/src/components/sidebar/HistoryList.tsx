import type { Dictionary } from "../../i18n";
import { statusClass } from "../../lib/format";
import { maskSecretValues } from "../../lib/vars";
import type { EnvVariable, HistoryEntry, HttpRequestSpec } from "../../types";
import { MethodBadge } from "../MethodBadge";

interface HistoryListProps {
  t: Dictionary;
  history: HistoryEntry[];
  secrets: EnvVariable[];
  onClear: () => void;
  onOpen: (request: HttpRequestSpec) => void;
}

export function HistoryList({ t, history, secrets, onClear, onOpen }: HistoryListProps) {
  if (history.length === 0) return <p className="px-1 py-4 text-center text-xs text-slate-500">{t.noHistory}</p>;
  return (
    <div className="flex flex-col gap-1">
      <button
        type="button"
        onClick={onClear}
        className="self-end rounded px-2 py-0.5 text-[11px] text-slate-400 hover:bg-slate-800 hover:text-rose-400"
      >
        {t.clearHistory}
      </button>
      {history.map((entry) => (
        <button
          key={entry.id}
          type="button"
          data-testid="history-entry"
          onClick={() => onOpen(entry.request)}
          className="flex flex-col gap-1 rounded-md border border-slate-800 bg-slate-900 px-2 py-1.5 text-left hover:border-slate-700"
        >
          <span className="flex items-center gap-1.5">
            <MethodBadge method={entry.method} />
            <span className={`rounded border px-1 font-mono text-[10px] ${statusClass(entry.status)}`}>
              {`${entry.status} · ${entry.durationMs}ms`}
            </span>
          </span>
          <span className="truncate font-mono text-[11px] text-slate-400">{maskSecretValues(entry.url, secrets)}</span>
        </button>
      ))}
    </div>
  );
}
