import { useState } from "react";

// A dialog action that resolves to null on success, else to the failure's text: busy while it
// runs, the dialog closed on success, the text kept for the dialog to show otherwise.
export function useDialogAction(onClose: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (action: () => Promise<string | null>) => {
    setBusy(true);
    setError(null);
    const failure = await action();
    setBusy(false);
    if (failure === null) onClose();
    else setError(failure);
  };
  return { busy, error, run };
}
