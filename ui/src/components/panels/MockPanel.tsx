import { Play, Plus, Save, Square } from "lucide-react";
import { useState } from "react";
import {
  MOCK_DEFAULT_PORT,
  MOCK_PORT_MAX,
  MOCK_PORT_MIN,
  newMockRule,
  syncMockRules,
  toggleMockServer,
  withLiveHitCounts,
} from "../../store/actions/mockActions";
import type { MockRule } from "../../types";
import { BUTTON } from "../ui";
import { ClampedNumberField } from "./ClampedNumberField";
import { MockRuleEditor } from "./MockRuleEditor";
import { MockRuleList } from "./MockRuleList";
import type { PanelProps } from "./panelProps";

// The mock server's rules, edited locally and handed to the core whole; start and stop; the
// live hit counts come from the store, so they never touch an unsaved edit.
export function MockPanel({ t, store, state }: PanelProps) {
  const { mockStat } = state;
  const [port, setPort] = useState(() => mockStat.port ?? MOCK_DEFAULT_PORT);
  // Taken each time the panel is shown.
  const [rules, setRules] = useState<MockRule[]>(() => structuredClone(mockStat.rules));
  const [selectedId, setSelectedId] = useState<string | null>(() => mockStat.rules[0]?.id ?? null);

  const shown = withLiveHitCounts(rules, mockStat.rules);
  const selected = rules.find((rule) => rule.id === selectedId) ?? null;

  // The list as shown goes to the core, so a sync never sets the counts back.
  const replaceAndSync = (next: MockRule[]) => {
    setRules(next);
    void syncMockRules(store, withLiveHitCounts(next, store.get().mockStat.rules));
  };
  const addRule = () => {
    const rule = newMockRule(t.mockNewRoute);
    setSelectedId(rule.id);
    replaceAndSync([...rules, rule]);
  };
  const deleteRule = (id: string) => {
    const next = rules.filter((rule) => rule.id !== id);
    if (id === selectedId) setSelectedId(next[0]?.id ?? null);
    replaceAndSync(next);
  };
  const editRule = (edited: MockRule) => setRules(rules.map((rule) => (rule.id === edited.id ? edited : rule)));
  const toggle = () => void toggleMockServer(store, withLiveHitCounts(rules, store.get().mockStat.rules), port);

  return (
    <div className="flex h-full min-h-0 flex-col gap-3 p-3" data-testid="mock-panel">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-sm font-semibold text-slate-100">{t.mockTitle}</h2>
        <span className="ml-2 text-xs text-slate-400">{t.mockPort}</span>
        <ClampedNumberField
          label={t.mockPort}
          className="w-24"
          value={port}
          min={MOCK_PORT_MIN}
          max={MOCK_PORT_MAX}
          fallback={MOCK_DEFAULT_PORT}
          disabled={mockStat.running}
          onChange={setPort}
        />
        <button
          type="button"
          data-testid="mock-toggle"
          className={mockStat.running ? `${BUTTON} border-rose-500/50 bg-rose-600 text-white hover:bg-rose-500` : BUTTON}
          onClick={toggle}
        >
          {mockStat.running ? <Square size={13} /> : <Play size={13} />}
          {mockStat.running ? t.stopMock : t.startMock}
        </button>
        <span
          data-testid="mock-state"
          className={`rounded border px-2 py-0.5 font-mono text-[11px] ${
            mockStat.running ? "border-emerald-500/40 bg-emerald-950 text-emerald-400" : "border-slate-700 text-slate-500"
          }`}
        >
          {mockStat.running ? `http://127.0.0.1:${mockStat.port}` : t.mockStopped}
        </span>
        <div className="ml-auto flex items-center gap-2">
          <button type="button" className={BUTTON} onClick={addRule}>
            <Plus size={13} />
            {t.addMockRule}
          </button>
          <button type="button" className={BUTTON} onClick={() => replaceAndSync(rules)}>
            <Save size={13} />
            {t.saveMockRules}
          </button>
        </div>
      </div>
      <div className="grid min-h-0 flex-1 grid-cols-1 gap-3 lg:grid-cols-[1fr_1.3fr]">
        <MockRuleList t={t} rules={shown} selectedId={selectedId} onSelect={setSelectedId} onDelete={deleteRule} />
        {selected ? (
          <MockRuleEditor t={t} rule={selected} onChange={editRule} />
        ) : (
          <div className="flex items-center justify-center rounded-lg border border-dashed border-slate-800 text-xs text-slate-500">
            {t.mockEmpty}
          </div>
        )}
      </div>
    </div>
  );
}
