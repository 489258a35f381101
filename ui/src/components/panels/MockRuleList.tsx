import { Trash2 } from "lucide-react";
import type { Dictionary } from "../../i18n";
import { statusClass } from "../../lib/format";
import type { MockRule } from "../../types";
import { MethodBadge } from "../MethodBadge";
import { formatText } from "../../i18n/format";

interface MockRuleListProps {
  t: Dictionary;
  rules: MockRule[];
  selectedId: string | null;
  onSelect: (id: string) => void;
  onDelete: (id: string) => void;
}

// One card per rule with its live hit count; the delete button does not select.
export function MockRuleList({ t, rules, selectedId, onSelect, onDelete }: MockRuleListProps) {
  return (
    <ul className="flex min-h-0 flex-col gap-1.5 overflow-auto" data-testid="mock-rules">
      {rules.map((rule) => (
        <li key={rule.id}>
          <div
            role="button"
            tabIndex={0}
            aria-pressed={rule.id === selectedId}
            data-testid="mock-rule"
            className={`flex items-center gap-2 rounded-md border px-2 py-1.5 ${
              rule.id === selectedId ? "border-indigo-500/60 bg-indigo-950/40" : "border-slate-800 bg-slate-900 hover:bg-slate-800/60"
            } ${rule.enabled ? "" : "opacity-60"}`}
            onClick={() => onSelect(rule.id)}
            onKeyDown={(e) => {
              if (e.key === "Enter" || e.key === " ") onSelect(rule.id);
            }}
          >
            <div className="min-w-0 flex-1">
              <div className="flex items-center gap-2">
                <MethodBadge method={rule.method} />
                <span className="min-w-0 flex-1 truncate font-mono text-xs text-slate-200">{rule.path}</span>
                <span className={`rounded border px-1 font-mono text-[10px] ${statusClass(rule.status)}`}>{rule.status}</span>
              </div>
              <div className="mt-0.5 truncate text-[11px] text-slate-500" data-testid="mock-rule-hits">
                {rule.name} · {formatText(t.labelled, { label: t.mockHits, value: rule.hitCount })}
              </div>
            </div>
            <button
              type="button"
              title={formatText(t.deleteNamed, { name: rule.name })}
              aria-label={formatText(t.deleteNamed, { name: rule.name })}
              className="rounded p-1 text-slate-500 hover:bg-slate-800 hover:text-rose-400"
              onClick={(e) => {
                e.stopPropagation();
                onDelete(rule.id);
              }}
            >
              <Trash2 size={13} />
            </button>
          </div>
        </li>
      ))}
    </ul>
  );
}
