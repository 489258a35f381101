import { RotateCcw } from "lucide-react";
import type { Dictionary } from "../../i18n";
import { formatBytes, formatDuration } from "../../lib/format";
import type { ProxyTrafficEntry } from "../../types";
import { BUTTON } from "../ui";
import { isReplayable } from "../../store/actions/proxyActions";

interface ProxyEntryDetailProps {
  t: Dictionary;
  entry: ProxyTrafficEntry | null;
  onReplay: (entry: ProxyTrafficEntry) => void;
}

export function ProxyEntryDetail({ t, entry, onReplay }: ProxyEntryDetailProps) {
  if (!entry) {
    return (
      <div className="flex min-h-40 items-center justify-center rounded-lg border border-slate-800 bg-slate-900 text-xs text-slate-500">
        {t.proxySelectEntry}
      </div>
    );
  }
  const replayable = isReplayable(entry);
  return (
    <div className="flex min-h-0 flex-col gap-3 overflow-auto rounded-lg border border-slate-800 bg-slate-900 p-3" data-testid="proxy-detail">
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <p className="break-all font-mono text-xs text-slate-100">{`${entry.method} ${entry.url}`}</p>
          <p className="mt-1 font-mono text-[11px] text-slate-400">
            {`HTTP ${entry.status} · ${formatDuration(entry.durationMs)} · ${formatBytes(entry.sizeBytes)}`}
          </p>
        </div>
        <button
          type="button"
          className={BUTTON}
          data-testid="proxy-replay"
          disabled={!replayable}
          title={replayable ? undefined : t.proxyTunnelNoReplay}
          onClick={() => onReplay(entry)}
        >
          <RotateCcw size={13} />
          {t.proxyReplay}
        </button>
      </div>
      <section>
        <h3 className="mb-1 text-[11px] font-semibold uppercase tracking-wide text-slate-500">{t.proxyRequestHeaders}</h3>
        <div className="font-mono text-[11px] text-slate-300">
          {entry.requestHeaders.map((h, i) => (
            <p key={i} className="break-all">
              <span className="text-slate-500">{h.key}:</span> {h.value}
            </p>
          ))}
        </div>
      </section>
      <section className="min-h-0">
        <h3 className="mb-1 text-[11px] font-semibold uppercase tracking-wide text-slate-500">{t.proxyResponsePreview}</h3>
        <pre className="whitespace-pre-wrap break-all rounded-md bg-slate-950 p-2 font-mono text-[11px] text-slate-300">
          {entry.responseBodyPreview || t.emptyBody}
        </pre>
      </section>
    </div>
  );
}
