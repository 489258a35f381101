import { useEffect, useRef, useState } from "react";

// A dialog action that resolves to null on success, else to the failure's text: busy while it
// runs, the dialog closed on success, the text kept for the dialog to show otherwise. An action
// that finishes after its dialog was closed closes nothing: another dialog may be open by then.
// A call while one runs is ignored, also one made before the page has drawn the busy state.
export function useDialogAction(onClose: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const open = useRef(true);
  const running = useRef(false);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  const run = async (action: () => Promise<string | null>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    const failure = await action().finally(() => {
      running.current = false;
    });
    if (!open.current) return;
    setBusy(false);
    if (failure === null) onClose();
    else setError(failure);
  };
  return { busy, error, run };
}
