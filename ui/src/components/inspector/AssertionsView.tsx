import { CheckCircle2, XCircle } from "lucide-react";
import type { Dictionary } from "../../i18n";
import type { AssertionResult } from "../../types";
import { formatText } from "../../i18n/format";
import { assertionKindName } from "../../i18n/names";

export function AssertionsView({ t, results }: { t: Dictionary; results: AssertionResult[] }) {
  if (results.length === 0) return <p className="p-4 text-center text-xs text-slate-500">{t.noAssertions}</p>;
  return (
    <ul className="flex min-h-0 flex-1 flex-col gap-1 overflow-auto">
      {results.map((r, i) => (
        <li
          key={i}
          data-testid="assertion-result"
          className={`flex items-center gap-2 rounded-md border px-2 py-1.5 text-xs ${
            r.passed ? "border-emerald-500/40 bg-emerald-950 text-emerald-400" : "border-rose-500/40 bg-rose-950 text-rose-400"
          }`}
        >
          {r.passed ? <CheckCircle2 size={14} /> : <XCircle size={14} />}
          <span>{assertionKindName(t, r.kind)}</span>
          {r.target !== "" && <span className="font-mono">[{r.target}]</span>}
          <span className="min-w-0 flex-1 truncate text-slate-300">
            {formatText(t.assertionOutcome, { expected: r.expected || t.assertionExists, actual: r.actual })}
          </span>
          <span className="font-semibold">{r.passed ? t.passed : t.failed}</span>
        </li>
      ))}
    </ul>
  );
}
