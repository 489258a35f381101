import { useRef, useState } from "react";
import { createRunCancel, type RunCancel } from "../../lib/runCancel";

export interface RunCancelControl {
  // Whether the run's id has arrived.
  idKnown: boolean;
  // Whether Cancel was clicked during this run.
  asked: boolean;
  // A new run: no id, no click.
  begin(): void;
  ask(): void;
  learnId(runId: string): void;
}

// The cancel of the panel's current run, drawn from its state and sent at most once.
export function useRunCancel(send: (runId: string) => void): RunCancelControl {
  const sender = useRef(send);
  sender.current = send;
  const cancel = useRef<RunCancel | null>(null);
  const [idKnown, setIdKnown] = useState(false);
  const [asked, setAsked] = useState(false);
  return {
    idKnown,
    asked,
    begin() {
      cancel.current = createRunCancel((runId) => sender.current(runId));
      setIdKnown(false);
      setAsked(false);
    },
    ask() {
      cancel.current?.ask();
      setAsked(true);
    },
    learnId(runId) {
      cancel.current?.learnId(runId);
      if (runId !== "") setIdKnown(true);
    },
  };
}
