import { Loader2, Square } from "lucide-react";
import type { Dictionary } from "../../i18n";
import type { RunCancelControl } from "./useRunCancel";

interface CancelRunButtonProps {
  t: Dictionary;
  label: string;
  testId: string;
  className: string;
  cancel: RunCancelControl;
}

// Cancel of a running run: waiting while the run's id is not known yet (a click then is kept),
// and cancelling once clicked.
export function CancelRunButton({ t, label, testId, className, cancel }: CancelRunButtonProps) {
  const waiting = !cancel.idKnown && !cancel.asked;
  return (
    <button
      type="button"
      className={className}
      onClick={cancel.ask}
      disabled={cancel.asked}
      title={waiting ? t.cancelWaitsForRun : undefined}
      data-testid={testId}
      data-waiting={waiting}
    >
      {cancel.asked || waiting ? <Loader2 size={13} className="animate-spin" /> : <Square size={13} />}
      {cancel.asked ? t.cancelling : label}
    </button>
  );
}
