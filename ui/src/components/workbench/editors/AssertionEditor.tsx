import { newAssertion } from "../../../lib/factory";
import type { AssertionKind, AssertionRule } from "../../../types";
import { FIELD } from "../../ui";
import { AddRowButton, RemoveRowButton } from "./rowButtons";

const KINDS: AssertionKind[] = ["status_equals", "duration_lt", "body_contains", "header_exists", "json_field_equals"];

export function AssertionEditor({
  rules,
  addLabel,
  onChange,
}: {
  rules: AssertionRule[];
  addLabel: string;
  onChange: (rules: AssertionRule[]) => void;
}) {
  const edit = (at: number, patch: Partial<AssertionRule>) => onChange(rules.map((r, i) => (i === at ? { ...r, ...patch } : r)));
  return (
    <div className="flex flex-col gap-1.5">
      {rules.map((rule, i) => (
        <div key={i} className="flex items-center gap-1.5" data-testid="assertion-row">
          <input type="checkbox" checked={rule.enabled} onChange={(e) => edit(i, { enabled: e.target.checked })} />
          <select
            className={FIELD}
            value={rule.kind}
            onChange={(e) => edit(i, { kind: e.target.value as AssertionKind })}
          >
            {KINDS.map((kind) => (
              <option key={kind} value={kind}>
                {kind}
              </option>
            ))}
          </select>
          <input
            className={`${FIELD} flex-1`}
            placeholder="field / header"
            value={rule.target}
            onChange={(e) => edit(i, { target: e.target.value })}
          />
          <input
            className={`${FIELD} flex-1`}
            placeholder="expected"
            value={rule.expected}
            onChange={(e) => edit(i, { expected: e.target.value })}
          />
          <RemoveRowButton onClick={() => onChange(rules.filter((_, j) => j !== i))} />
        </div>
      ))}
      <AddRowButton label={addLabel} onClick={() => onChange([...rules, newAssertion()])} />
    </div>
  );
}
