import type { Dictionary } from "../../i18n";
import type { KeyValueItem } from "../../types";

// The values as the core returned them: sensitive ones arrive already redacted.
export function HeadersView({ t, headers }: { t: Dictionary; headers: KeyValueItem[] }) {
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-auto">
      <p className="rounded-md border border-amber-500/40 bg-amber-950 px-2 py-1 text-xs text-amber-400">{t.redactedHint}</p>
      <table className="w-full text-xs">
        <tbody>
          {headers.map((h, i) => (
            <tr key={i} className="border-b border-slate-800" data-testid="response-header">
              <td className="py-1 pr-3 align-top font-mono text-slate-400">{h.key}</td>
              <td className="py-1 font-mono break-all text-slate-200">{h.value}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
