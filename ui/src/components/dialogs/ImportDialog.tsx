import { useState } from "react";
import type { Dictionary } from "../../i18n";
import { Modal } from "../Modal";
import { AREA, BUTTON, TOGGLE } from "../ui";
import { useDialogAction } from "./useDialogAction";
import { FailureNote } from "../Filled";

// Each callback resolves to null once imported, else to the text of the failure.
type ImportCall = (text: string) => Promise<string | null>;

interface ImportDialogProps {
  t: Dictionary;
  onCurl: ImportCall;
  onSpec: ImportCall;
  onClose: () => void;
}

export function ImportDialog({ t, onCurl, onSpec, onClose }: ImportDialogProps) {
  const [text, setText] = useState("");
  const { busy, error, run: runAction } = useDialogAction(onClose);
  const blocked = busy || text.trim() === "";
  const run = async (call: ImportCall) => {
    if (!blocked) await runAction(() => call(text));
  };

  return (
    <Modal
      title={t.importTitle}
      closeLabel={t.close}
      onClose={onClose}
      size="max-w-[42rem] max-h-[85vh]"
      footer={
        <>
          <button type="button" className={BUTTON} onClick={onClose}>
            {t.cancel}
          </button>
          <button type="button" className={BUTTON} disabled={blocked} onClick={() => void run(onCurl)} data-testid="import-curl">
            {t.importAsCurl}
          </button>
          <button type="button" className={TOGGLE(true)} disabled={blocked} onClick={() => void run(onSpec)} data-testid="import-spec">
            {t.importAsSpec}
          </button>
        </>
      }
    >
      <textarea
        className={AREA}
        rows={12}
        placeholder={t.importPlaceholder}
        value={text}
        readOnly={busy}
        onChange={(e) => busy || setText(e.target.value)}
        data-testid="import-text"
      />
      {error ? <FailureNote t={t} text={error} className="mt-2 text-xs text-rose-400" testId="dialog-error" /> : null}
    </Modal>
  );
}
