import type { Dictionary } from "../../../i18n";
import { ASSERTION_KINDS, assertionKindName } from "../../../i18n/names";
import { newAssertion } from "../../../lib/factory";
import type { AssertionKind, AssertionRule } from "../../../types";
import { FIELD } from "../../ui";
import { AddRowButton, RemoveRowButton } from "./rowButtons";

export function AssertionEditor({
  t,
  rules,
  onChange,
}: {
  t: Dictionary;
  rules: AssertionRule[];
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
            {ASSERTION_KINDS.map((kind) => (
              <option key={kind} value={kind}>
                {assertionKindName(t, kind)}
              </option>
            ))}
          </select>
          <input
            className={`${FIELD} flex-1`}
            placeholder={t.assertionTarget}
            value={rule.target}
            onChange={(e) => edit(i, { target: e.target.value })}
          />
          <input
            className={`${FIELD} flex-1`}
            placeholder={t.assertionExpected}
            value={rule.expected}
            onChange={(e) => edit(i, { expected: e.target.value })}
          />
          <RemoveRowButton label={t.removeRow} onClick={() => onChange(rules.filter((_, j) => j !== i))} />
        </div>
      ))}
      <AddRowButton label={t.addRow} onClick={() => onChange([...rules, newAssertion()])} />
    </div>
  );
}
