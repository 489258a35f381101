import { Check, Sparkles } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { Dictionary } from "../../i18n";
import { copyText } from "../../lib/clipboard";
import { DYNAMIC_VARS } from "../../lib/vars";
import { useTimedMark } from "../useTimedMark";

// How long an entry shows its copied mark.
const COPIED_MS = 1200;

interface DynamicVarsPopoverProps {
  t: Dictionary;
  onInsert?: (token: string) => void;
  align?: "right" | "left";
  onCopyFailed?: (failure: unknown) => void;
}

export function DynamicVarsPopover({ t, onInsert, align = "right", onCopyFailed }: DynamicVarsPopoverProps) {
  const [open, setOpen] = useState(false);
  const [copied, markCopied] = useTimedMark<string>(COPIED_MS);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);

  const choose = (token: string) => {
    onInsert?.(token);
    copyText(token).then(
      () => markCopied(token),
      (failure) => onCopyFailed?.(failure),
    );
  };

  return (
    <div ref={root} className="relative shrink-0">
      <button
        type="button"
        title={t.dynamicVarsHint}
        data-testid="dynamic-vars-button"
        onClick={() => setOpen(!open)}
        className="flex h-7 items-center gap-1 rounded-md border border-slate-800 px-2 font-mono text-xs text-violet-400 hover:bg-slate-800"
      >
        <Sparkles size={12} />
        {"{{$}}"}
      </button>
      {open && (
        <div
          data-testid="dynamic-vars-panel"
          className={`absolute top-8 z-30 w-80 rounded-lg border border-slate-700 bg-slate-900 p-3 shadow-xl ${align === "right" ? "right-0" : "left-0"}`}
        >
          <p className="text-xs font-semibold text-slate-100">{t.dynamicVars}</p>
          <p className="mb-2 text-[11px] text-slate-500">{t.dynamicVarsHint}</p>
          <ul className="flex max-h-64 flex-col gap-0.5 overflow-auto">
            {DYNAMIC_VARS.map((entry) => (
              <li key={entry.token}>
                <button
                  type="button"
                  data-token={entry.token}
                  onClick={() => choose(entry.token)}
                  className="flex w-full items-center gap-2 rounded px-1.5 py-1 text-left hover:bg-slate-800"
                >
                  <span className="font-mono text-[11px] text-violet-400">{entry.token}</span>
                  <span className="min-w-0 flex-1 truncate text-[11px] text-slate-400">
                    {t[entry.labelKey]}
                  </span>
                  <span className="flex items-center gap-0.5 rounded bg-slate-800 px-1 text-[10px] text-slate-300">
                    {copied === entry.token ? (
                      <>
                        <Check size={10} />
                        {t.copied}
                      </>
                    ) : onInsert ? (
                      t.insertVar
                    ) : (
                      t.copyCode
                    )}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
