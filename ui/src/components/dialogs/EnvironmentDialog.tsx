import { Eye, EyeOff, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import type { Dictionary } from "../../i18n";
import type { EnvironmentsFile, EnvVariable } from "../../types";
import { Modal } from "../Modal";
import { BUTTON, FIELD, TOGGLE } from "../ui";
import { DynamicVarsPopover } from "../workbench/DynamicVarsPopover";
import { SaveFooter } from "./SaveFooter";
import { useDialogAction } from "./useDialogAction";
import { FailureNote } from "../Filled";

interface EnvironmentDialogProps {
  t: Dictionary;
  environments: EnvironmentsFile;
  // Resolves to null once saved, else to the text of the failure.
  onSave: (environments: EnvironmentsFile) => Promise<string | null>;
  onClose: () => void;
}

const revealKey = (profileId: string, row: number) => `${profileId}#${row}`;

export function EnvironmentDialog({ t, environments, onSave, onClose }: EnvironmentDialogProps) {
  const [draft, setDraft] = useState<EnvironmentsFile>(() => structuredClone(environments));
  const [selectedId, setSelectedId] = useState(
    () => environments.profiles.find((p) => p.id === environments.activeId)?.id ?? environments.profiles[0]?.id ?? "dev",
  );
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(new Set());
  const { busy: saving, error, run } = useDialogAction(onClose);
  const profile = draft.profiles.find((p) => p.id === selectedId);

  const changeVariables = (change: (variables: EnvVariable[]) => EnvVariable[]) =>
    setDraft((d) => ({ ...d, profiles: d.profiles.map((p) => (p.id === selectedId ? { ...p, variables: change(p.variables) } : p)) }));
  const patchRow = (index: number, patch: Partial<EnvVariable>) =>
    changeVariables((vars) => vars.map((v, i) => (i === index ? { ...v, ...patch } : v)));
  const removeRow = (index: number) => {
    changeVariables((vars) => vars.filter((_, i) => i !== index));
    // Row positions shift, so no reveal of this profile may outlive the removal.
    setRevealed((r) => new Set([...r].filter((key) => !key.startsWith(`${selectedId}#`))));
  };
  // A row is revealed only until its secret flag changes: made secret again, it starts masked.
  const setSecret = (index: number, secret: boolean) => {
    patchRow(index, { secret });
    setRevealed((r) => new Set([...r].filter((key) => key !== revealKey(selectedId, index))));
  };
  const toggleReveal = (index: number) =>
    setRevealed((r) => {
      const next = new Set(r);
      const key = revealKey(selectedId, index);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  const save = () => run(() => onSave(draft));

  return (
    <Modal
      title={t.envTitle}
      closeLabel={t.close}
      onClose={onClose}
      size="max-w-[42rem] max-h-[82vh]"
      anchorTop
      headerExtra={<DynamicVarsPopover t={t} />}
      footer={<SaveFooter t={t} saving={saving} onCancel={onClose} onSave={() => void save()} testId="env-save" />}
    >
      {/* Add Row sits above the rows and the dialog keeps its top, so the button stays under the pointer. */}
      <div className="mb-3 flex flex-wrap items-center gap-1.5">
        {draft.profiles.map((p) => (
          <button key={p.id} type="button" className={TOGGLE(p.id === selectedId)} onClick={() => setSelectedId(p.id)} data-profile={p.id}>
            {p.name}
          </button>
        ))}
        <button
          type="button"
          className={`${BUTTON} ml-auto`}
          onClick={() => changeVariables((vars) => [...vars, { key: "", value: "", secret: false, enabled: true }])}
          data-testid="env-add"
        >
          <Plus size={13} />
          {t.addRow}
        </button>
      </div>
      <div className="flex flex-col gap-1.5">
        {(profile?.variables ?? []).map((v, index) => {
          const hidden = v.secret && !revealed.has(revealKey(selectedId, index));
          return (
            <div key={index} className="flex items-center gap-1.5" data-testid="env-row">
              <input type="checkbox" checked={v.enabled} onChange={(e) => patchRow(index, { enabled: e.target.checked })} aria-label={t.enabledLabel} title={t.enabledLabel} />
              <input className={`${FIELD} w-40`} placeholder="baseUrl" translate="no" value={v.key} onChange={(e) => patchRow(index, { key: e.target.value })} data-field="key" />
              <input
                className={`${FIELD} flex-1`}
                placeholder={t.valueLabel}
                type={hidden ? "password" : "text"}
                value={v.value}
                onChange={(e) => patchRow(index, { value: e.target.value })}
                data-field="value"
              />
              {v.secret ? (
                <button type="button" className="text-slate-400 hover:text-slate-100" onClick={() => toggleReveal(index)} data-testid="env-reveal">
                  {hidden ? <Eye size={14} /> : <EyeOff size={14} />}
                </button>
              ) : null}
              <label className="flex items-center gap-1 text-xs text-slate-400">
                <input type="checkbox" checked={v.secret} onChange={(e) => setSecret(index, e.target.checked)} data-field="secret" />
                {t.envSecret}
              </label>
              <button type="button" className="text-slate-500 hover:text-rose-400" onClick={() => removeRow(index)} data-testid="env-remove">
                <Trash2 size={14} />
              </button>
            </div>
          );
        })}
        {error ? <FailureNote t={t} text={error} className="text-xs text-rose-400" testId="dialog-error" /> : null}
      </div>
    </Modal>
  );
}
