import { Play, Square, Trash2 } from "lucide-react";
import { useDeferredValue, useState } from "react";
import { clearProxyEntries, replayProxyEntry, toggleProxy } from "../../store/actions/proxyActions";
import { BUTTON, FIELD } from "../ui";

const START_BUTTON =
  "flex h-7 shrink-0 items-center gap-1.5 rounded-md bg-indigo-600 px-2.5 text-xs font-medium text-white hover:bg-indigo-500";
const STOP_BUTTON =
  "flex h-7 shrink-0 items-center gap-1.5 rounded-md border border-rose-500/40 bg-rose-950 px-2.5 text-xs font-medium text-rose-400 hover:bg-rose-900";
import type { PanelProps } from "./panelProps";
import { ProxyEntryDetail } from "./ProxyEntryDetail";
import { ProxyEntryList } from "./ProxyEntryList";
import { DEFAULT_PROXY_PORT, MAX_PROXY_PORT, MIN_PROXY_PORT, filterProxyEntries, proxyPortFromField, selectedProxyEntry } from "./proxyView";

// The capture proxy: start and stop it, filter what it captured, inspect and replay one entry.
export function ProxyPanel({ t, store, state }: PanelProps) {
  const { proxyStat, proxyEntries } = state;
  const [portText, setPortText] = useState(() => String(proxyStat.port || DEFAULT_PROXY_PORT));
  const port = proxyPortFromField(portText);
  const [filter, setFilter] = useState("");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const deferredFilter = useDeferredValue(filter);
  const shown = filterProxyEntries(proxyEntries, deferredFilter);
  const selected = selectedProxyEntry(proxyEntries, shown, selectedId);
  const running = proxyStat.running;

  const clear = async () => {
    if (await clearProxyEntries(store)) setSelectedId(null);
  };

  return (
    <div className="flex h-full min-h-0 flex-col gap-3 p-3" data-testid="proxy-panel">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-sm font-semibold text-slate-100">{t.proxyTitle}</h2>
        <label className="flex items-center gap-1.5 text-xs text-slate-400">
          {t.proxyPort}
          <input
            type="number"
            aria-label={t.proxyPort}
            className={`${FIELD} w-24 font-mono`}
            min={MIN_PROXY_PORT}
            max={MAX_PROXY_PORT}
            value={portText}
            disabled={running}
            onChange={(e) => setPortText(e.target.value)}
            onBlur={() => setPortText(String(port))}
          />
        </label>
        <button
          type="button"
          data-testid="proxy-toggle"
          className={running ? STOP_BUTTON : START_BUTTON}
          onClick={() => void toggleProxy(store, port)}
        >
          {running ? <Square size={13} /> : <Play size={13} />}
          {running ? t.stopProxy : t.startProxy}
        </button>
        <span
          data-testid="proxy-state"
          className={`rounded border px-1.5 py-0.5 font-mono text-[11px] ${running ? "border-emerald-500/40 text-emerald-400" : "border-slate-700 text-slate-500"}`}
        >
          {running ? `${t.proxyRunning} :${proxyStat.port}` : t.proxyStopped}
        </span>
        <div className="ml-auto flex items-center gap-2">
          <input
            aria-label={t.proxyFilter}
            className={`${FIELD} w-56`}
            placeholder={t.proxyFilter}
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
          />
          <button type="button" className={BUTTON} onClick={() => void clear()}>
            <Trash2 size={13} />
            {t.proxyClear}
          </button>
        </div>
      </div>
      <p className="font-mono text-[11px] text-slate-500" data-testid="proxy-hint">
        {t.proxyUsageHint}
        {running ? proxyStat.port : port}
      </p>
      <div className="grid min-h-0 flex-1 grid-cols-1 gap-3 lg:grid-cols-[1.2fr_1fr]">
        <ProxyEntryList t={t} entries={shown} selectedId={selected?.id ?? null} onSelect={setSelectedId} />
        <ProxyEntryDetail t={t} entry={selected} onReplay={(entry) => replayProxyEntry(store, entry)} />
      </div>
    </div>
  );
}
