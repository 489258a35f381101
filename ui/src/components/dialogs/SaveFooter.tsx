import type { Dictionary } from "../../i18n";
import { BUTTON, TOGGLE } from "../ui";

// The footer of a dialog that edits a copy: cancel drops it, save hands it on.
export function SaveFooter({ t, saving, onCancel, onSave, testId }: { t: Dictionary; saving: boolean; onCancel: () => void; onSave: () => void; testId: string }) {
  return (
    <>
      <button type="button" className={BUTTON} onClick={onCancel}>
        {t.cancel}
      </button>
      <button type="button" className={TOGGLE(true)} disabled={saving} onClick={onSave} data-testid={testId}>
        {t.saveChanges}
      </button>
    </>
  );
}
