import type { Dictionary } from "../../i18n";
import { BULLET_MASK } from "../../lib/vars";
import type { ExtractedVarResult } from "../../types";

interface ExtractedVarsBarProps {
  t: Dictionary;
  results: ExtractedVarResult[];
  autoApply: boolean;
  onAutoApply: (on: boolean) => void;
  onApply: (results: ExtractedVarResult[]) => void;
}

function chipText(t: Dictionary, r: ExtractedVarResult): string {
  const name = r.targetVar || r.name;
  if (!r.matched) return `${name} = ${t.extractMiss}`;
  return `${name} = ${r.secret ? BULLET_MASK : (r.value ?? "")}`;
}

export function ExtractedVarsBar({ t, results, autoApply, onAutoApply, onApply }: ExtractedVarsBarProps) {
  const applicable = results.filter((r) => r.matched && r.value !== null);
  return (
    <div className="flex flex-wrap items-center gap-1.5 rounded-md border border-slate-800 bg-slate-950 px-2 py-1.5 text-xs" data-testid="extracted-vars">
      <span className="text-slate-400">{t.extractedVarsTitle}</span>
      {results.map((r, i) => (
        <span
          key={i}
          data-testid="extracted-chip"
          className={`rounded border px-1.5 font-mono ${
            r.matched ? "border-emerald-500/40 bg-emerald-950 text-emerald-400" : "border-rose-500/40 bg-rose-950 text-rose-400"
          }`}
        >
          {chipText(t, r)}
        </span>
      ))}
      <span className="flex-1" />
      <label className="flex items-center gap-1 text-slate-400">
        <input type="checkbox" checked={autoApply} onChange={(e) => onAutoApply(e.target.checked)} />
        {t.autoApplyExtractors}
      </label>
      {applicable.length > 0 && (
        <button
          type="button"
          onClick={() => onApply(applicable)}
          className="rounded-md bg-indigo-600 px-2 py-0.5 text-white hover:bg-indigo-500"
        >
          {t.applyToEnv}
        </button>
      )}
    </div>
  );
}
