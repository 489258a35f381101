import { Check, Code2, Copy, Save, Send } from "lucide-react";
import type { Dictionary } from "../../i18n";
import { previewResolvedUrl } from "../../lib/vars";
import type { EnvVariable, HttpRequestSpec } from "../../types";
import { MethodSelect } from "../MethodSelect";
import { UnsavedMark } from "../UnsavedMark";
import { BUTTON, FIELD } from "../ui";
import { useTimedMark } from "../useTimedMark";
import { DynamicVarsPopover } from "./DynamicVarsPopover";
import { formatText } from "../../i18n/format";

// How long the cURL button shows its copied mark.
const COPIED_MS = 1600;
const METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"];

interface RequestBarProps {
  t: Dictionary;
  request: HttpRequestSpec;
  unsaved: boolean;
  variables: EnvVariable[];
  loading: boolean;
  onChange: (request: HttpRequestSpec) => void;
  onSend: () => void;
  onSave: () => void;
  // Called inside the click; settles with whether the command reached the clipboard.
  onCopyCurl: () => Promise<boolean>;
  onOpenSnippet: () => void;
  onCopyFailed: (failure: unknown) => void;
}

export function RequestBar(props: RequestBarProps) {
  const { t, request, loading, onChange } = props;
  const [copied, markCopied] = useTimedMark<true>(COPIED_MS);
  const copyCurl = () => {
    void props.onCopyCurl().then((ok) => ok && markCopied(true));
  };
  return (
    <div className="flex shrink-0 flex-col gap-2 rounded-lg border border-slate-800 bg-slate-900 p-2" data-testid="request-bar">
      <div className="flex items-center gap-2">
        <input
          aria-label={t.requestName}
          className={`${FIELD} w-48 font-semibold`}
          value={request.name}
          onChange={(e) => onChange({ ...request, name: e.target.value })}
        />
        {props.unsaved && <UnsavedMark t={t} />}
        <span className="min-w-0 flex-1 truncate font-mono text-[11px] text-slate-500" data-testid="resolved-url">
          {formatText(t.labelled, { label: t.resolvedPreview, value: previewResolvedUrl(request.url, request.params, props.variables) })}
        </span>
        <DynamicVarsPopover
          t={t}
          onInsert={(token) => onChange({ ...request, url: request.url + token })}
          onCopyFailed={props.onCopyFailed}
        />
        <button type="button" className={BUTTON} onClick={props.onOpenSnippet}>
          <Code2 size={13} />
          {t.generateCode}
        </button>
        <button type="button" className={BUTTON} onClick={copyCurl} data-testid="copy-curl">
          {copied ? <Check size={13} className="text-emerald-400" /> : <Copy size={13} />}
          {copied ? t.copied : t.copyCurl}
        </button>
        <button type="button" className={BUTTON} onClick={props.onSave}>
          <Save size={13} />
          {t.save}
        </button>
      </div>
      <div className="flex items-center gap-2">
        <MethodSelect
          methods={METHODS}
          label={t.methodLabel}
          className="h-8"
          value={request.method}
          onChange={(method) => onChange({ ...request, method })}
        />
        <input
          aria-label="URL"
          className={`${FIELD} h-8 flex-1 font-mono`}
          placeholder="https://api.example.com/v1/users"
          translate="no"
          value={request.url}
          onChange={(e) => onChange({ ...request, url: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !loading) props.onSend();
          }}
        />
        <button
          type="button"
          onClick={props.onSend}
          disabled={loading}
          className="flex h-8 items-center gap-1.5 rounded-md bg-indigo-600 px-4 text-xs font-medium text-white hover:bg-indigo-500 disabled:opacity-60"
        >
          <Send size={13} />
          {loading ? t.sending : t.send}
        </button>
      </div>
    </div>
  );
}
