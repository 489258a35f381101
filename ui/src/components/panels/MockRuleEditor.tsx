import type { Dictionary } from "../../i18n";
import { MOCK_DELAY_MAX_MS, MOCK_STATUS_DEFAULT, MOCK_STATUS_MAX } from "../../store/actions/mockActions";
import type { MockRule } from "../../types";
import { MethodSelect } from "../MethodSelect";
import { AREA, FIELD } from "../ui";
import { ClampedNumberField } from "./ClampedNumberField";

const METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE", "ANY"];

interface MockRuleEditorProps {
  t: Dictionary;
  rule: MockRule;
  onChange: (rule: MockRule) => void;
}

// The fields of the selected rule; its headers are kept as they are.
export function MockRuleEditor({ t, rule, onChange }: MockRuleEditorProps) {
  const set = (patch: Partial<MockRule>) => onChange({ ...rule, ...patch });
  return (
    <div className="flex min-h-0 flex-col gap-2 overflow-auto rounded-lg border border-slate-800 bg-slate-900 p-3" data-testid="mock-editor">
      <input
        aria-label={t.mockRuleName}
        placeholder={t.mockRuleName}
        className={`${FIELD} font-semibold`}
        value={rule.name}
        onChange={(e) => set({ name: e.target.value })}
      />
      <div className="flex items-center gap-4 text-xs text-slate-300">
        <label className="flex items-center gap-1.5">
          <input type="checkbox" checked={rule.enabled} onChange={(e) => set({ enabled: e.target.checked })} />
          {t.enabledLabel}
        </label>
        <label className="flex items-center gap-1.5">
          <input type="checkbox" checked={rule.matchPrefix} onChange={(e) => set({ matchPrefix: e.target.checked })} />
          {t.mockPrefix}
        </label>
      </div>
      <div className="flex items-center gap-2">
        <MethodSelect methods={METHODS} label={t.methodLabel} value={rule.method} onChange={(method) => set({ method })} />
        <input
          aria-label={t.mockPath}
          title={t.mockPath}
          placeholder="/api/path"
          translate="no"
          className={`${FIELD} min-w-0 flex-1 font-mono`}
          value={rule.path}
          onChange={(e) => set({ path: e.target.value })}
        />
        <ClampedNumberField
          label={t.mockStatus}
          title={t.mockStatus}
          className="w-20"
          value={rule.status}
          min={0}
          max={MOCK_STATUS_MAX}
          fallback={MOCK_STATUS_DEFAULT}
          onChange={(status) => set({ status })}
        />
        <ClampedNumberField
          label={t.mockDelayMs}
          title={t.mockDelayMs}
          className="w-24"
          value={rule.delayMs}
          min={0}
          max={MOCK_DELAY_MAX_MS}
          fallback={0}
          onChange={(delayMs) => set({ delayMs })}
        />
      </div>
      <label className="text-[11px] text-slate-500" htmlFor={`mock-body-${rule.id}`}>
        {t.mockBody}
      </label>
      <textarea
        id={`mock-body-${rule.id}`}
        rows={12}
        className={AREA}
        value={rule.body}
        onChange={(e) => set({ body: e.target.value })}
      />
    </div>
  );
}
