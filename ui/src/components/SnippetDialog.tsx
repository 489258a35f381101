import { Check, Code2, Copy, ShieldCheck, X } from "lucide-react";
import { useMemo, useState } from "react";
import type { Dictionary } from "../i18n";
import { copyText } from "../lib/clipboard";
import { generateSnippet, SNIPPET_TARGETS, type SnippetTargetId } from "../lib/snippets";
import type { EnvVariable, HttpRequestSpec } from "../types";
import { ChoiceRow } from "./ChoiceRow";
import { BUTTON } from "./ui";
import { useTimedMark } from "./useTimedMark";

// How long the copy button shows its copied mark.
const COPIED_MS = 1600;

interface SnippetDialogProps {
  t: Dictionary;
  request: HttpRequestSpec;
  variables: EnvVariable[];
  onClose: () => void;
  onCopyFailed: (failure: unknown) => void;
}

export function SnippetDialog({ t, request, variables, onClose, onCopyFailed }: SnippetDialogProps) {
  const [target, setTarget] = useState<SnippetTargetId>("curl");
  const [mask, setMask] = useState(true);
  const [copied, markCopied] = useTimedMark<true>(COPIED_MS);
  const code = useMemo(() => generateSnippet(request, variables, target, { maskSecrets: mask }), [request, variables, target, mask]);

  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center">
      <div className="kv-backdrop" onClick={onClose} />
      <div
        role="dialog"
        aria-label={t.codeModalTitle}
        className="relative flex max-h-[84vh] w-full max-w-3xl flex-col rounded-xl border border-slate-700 bg-slate-900 shadow-2xl"
      >
        <div className="flex items-center gap-2 border-b border-slate-800 px-4 py-3">
          <Code2 size={16} className="text-indigo-400" />
          <h2 className="flex-1 text-sm font-semibold text-slate-100">{t.codeModalTitle}</h2>
          <button type="button" title={t.close} onClick={onClose} className="text-slate-400 hover:text-slate-100">
            <X size={16} />
          </button>
        </div>
        <div className="flex min-h-0 flex-1 flex-col gap-3 p-4">
          <ChoiceRow choices={SNIPPET_TARGETS} current={target} onChoose={setTarget} dataKey="target" />
          <div className="flex items-center gap-2">
            <label className="flex min-w-0 flex-1 items-center gap-1.5 text-xs text-slate-300">
              <input type="checkbox" checked={mask} onChange={(e) => setMask(e.target.checked)} />
              <ShieldCheck size={13} className="text-emerald-400" />
              <span className="shrink-0">{t.maskSecretsToggle}</span>
              <span className="hidden truncate text-slate-500 min-[64rem]:inline"> — {t.maskSecretsHint}</span>
            </label>
            <button
              type="button"
              className={BUTTON}
              onClick={() => copyText(code).then(() => markCopied(true), onCopyFailed)}
            >
              {copied ? <Check size={13} className="text-emerald-400" /> : <Copy size={13} />}
              {copied ? t.copied : t.copyCode}
            </button>
          </div>
          <pre
            data-testid="snippet-code"
            translate="no"
            className="min-h-0 flex-1 overflow-auto rounded-md bg-slate-950 p-3 font-mono text-xs break-all whitespace-pre-wrap text-slate-200"
          >
            {code}
          </pre>
        </div>
        <div className="flex justify-end border-t border-slate-800 px-4 py-3">
          <button type="button" className={BUTTON} onClick={onClose}>
            {t.close}
          </button>
        </div>
      </div>
    </div>
  );
}
