import { newKeyValue } from "../../../lib/factory";
import type { KeyValueItem } from "../../../types";
import { FIELD } from "../../ui";
import { AddRowButton, RemoveRowButton } from "./rowButtons";

interface KeyValueEditorProps {
  rows: KeyValueItem[];
  onChange: (rows: KeyValueItem[]) => void;
  keyPlaceholder: string;
  valuePlaceholder: string;
  addLabel: string;
  removeLabel: string;
}

// Rows are identified by their position; every edit hands over the whole list.
export function KeyValueEditor({ rows, onChange, keyPlaceholder, valuePlaceholder, addLabel, removeLabel }: KeyValueEditorProps) {
  const edit = (at: number, patch: Partial<KeyValueItem>) => onChange(rows.map((r, i) => (i === at ? { ...r, ...patch } : r)));
  return (
    <div className="flex flex-col gap-1.5" data-testid="kv-editor">
      {rows.map((row, i) => (
        <div key={i} className="flex items-center gap-1.5" data-testid="kv-row">
          <input type="checkbox" checked={row.enabled} onChange={(e) => edit(i, { enabled: e.target.checked })} />
          <input
            className={`${FIELD} flex-[1_1_0%]`}
            value={row.key}
            placeholder={keyPlaceholder}
            onChange={(e) => edit(i, { key: e.target.value })}
          />
          <input
            className={`${FIELD} flex-[1.4_1_0%]`}
            value={row.value}
            placeholder={valuePlaceholder}
            onChange={(e) => edit(i, { value: e.target.value })}
          />
          <RemoveRowButton label={removeLabel} onClick={() => onChange(rows.filter((_, j) => j !== i))} />
        </div>
      ))}
      <AddRowButton label={addLabel} onClick={() => onChange([...rows, newKeyValue()])} />
    </div>
  );
}
