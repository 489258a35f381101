import { useVirtualizer } from "@tanstack/react-virtual";
import { useRef } from "react";
import { formatDuration, statusClass } from "../../lib/format";
import type { ProxyTrafficEntry } from "../../types";
import { MethodBadge } from "../MethodBadge";
import type { Dictionary } from "../../i18n";

// Row height (every row is drawn this high) and the rows drawn beyond the visible ones, above and below.
const ROW_HEIGHT = 40;
const OVERSCAN = 12;

interface ProxyEntryListProps {
  t: Dictionary;
  entries: ProxyTrafficEntry[];
  selectedId: string | null;
  onSelect: (id: string) => void;
}

export function ProxyEntryList({ t, entries, selectedId, onSelect }: ProxyEntryListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const rows = useVirtualizer({
    count: entries.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN,
    // Until the list is measured (and where it never is, as in tests), assume a panel's size.
    initialRect: { width: 800, height: 480 },
  });
  if (entries.length === 0) {
    return (
      <div className="flex min-h-40 items-center justify-center rounded-lg border border-slate-800 bg-slate-900 text-xs text-slate-500">
        {t.proxyNoEntries}
      </div>
    );
  }
  return (
    <div ref={scroller} className="min-h-40 overflow-auto rounded-lg border border-slate-800 bg-slate-900" data-testid="proxy-list">
      <div className="relative w-full" style={{ height: rows.getTotalSize() }}>
        {rows.getVirtualItems().map((row) => {
          const entry = entries[row.index];
          const selected = entry.id === selectedId;
          return (
            <button
              key={entry.id}
              type="button"
              data-testid="proxy-entry"
              onClick={() => onSelect(entry.id)}
              className={`absolute left-0 top-0 flex h-10 w-full items-center gap-2 border-b border-slate-800 px-2 py-2 text-left ${selected ? "bg-indigo-950/60" : "hover:bg-slate-800/60"}`}
              style={{ transform: `translateY(${row.start}px)` }}
            >
              <MethodBadge method={entry.method} />
              <span className={`shrink-0 rounded border px-1 font-mono text-[10px] ${statusClass(entry.status)}`}>{entry.status}</span>
              <span className="min-w-0 flex-1 truncate font-mono text-[11px] text-slate-300">{entry.url}</span>
              <span className="shrink-0 font-mono text-[10px] text-slate-500">{formatDuration(entry.durationMs)}</span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
