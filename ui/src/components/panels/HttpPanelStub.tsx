import { Send } from "lucide-react";
import type { Dictionary } from "../../i18n";
import { formatBytes, formatDuration, statusClass } from "../../lib/format";
import { previewResolvedUrl } from "../../lib/vars";
import type { EnvVariable, HttpRequestSpec, HttpResponseData } from "../../types";
import { MethodBadge } from "../MethodBadge";

interface HttpPanelStubProps {
  t: Dictionary;
  request: HttpRequestSpec;
  variables: EnvVariable[];
  response: HttpResponseData | null;
  error: string | null;
  loading: boolean;
  onSend: () => void;
}

// The request bar and a response summary, until the full workbench takes this place.
export function HttpPanelStub({ t, request, variables, response, error, loading, onSend }: HttpPanelStubProps) {
  return (
    <div className="flex h-full flex-col gap-3 p-4">
      <div className="flex items-center gap-2 rounded-lg border border-slate-800 bg-slate-900 p-2">
        <MethodBadge method={request.method} />
        <span className="text-xs font-semibold text-slate-200">{request.name}</span>
        <span className="min-w-0 flex-1 truncate font-mono text-xs text-slate-400">
          {t.resolvedPreview}: {previewResolvedUrl(request.url, request.params, variables)}
        </span>
        <button
          type="button"
          onClick={onSend}
          disabled={loading}
          className="flex items-center gap-1.5 rounded-md bg-indigo-600 px-3 py-1.5 text-xs font-medium text-white hover:bg-indigo-500 disabled:opacity-60"
        >
          <Send size={13} />
          {loading ? t.sending : t.send}
        </button>
      </div>
      <div className="flex-1 overflow-auto rounded-lg border border-slate-800 bg-slate-900 p-3 text-xs">
        {error && <p className="text-rose-400">{error}</p>}
        {!error && !response && <p className="text-slate-500">{t.noResponseYet}</p>}
        {response && (
          <>
            <p className="mb-2 flex gap-2 font-mono">
              <span className={`rounded border px-1 ${statusClass(response.status)}`}>
                {response.status} {response.statusText}
              </span>
              <span className="text-slate-400">{formatDuration(response.durationMs)}</span>
              <span className="text-slate-400">{formatBytes(response.sizeBytes)}</span>
            </p>
            <pre className="whitespace-pre-wrap text-slate-300">{response.body}</pre>
          </>
        )}
      </div>
    </div>
  );
}
