// A cancel asked for a run whose id may not be known yet: sent once, with that run's id, as soon
// as both the click and the id are there; further clicks and ids change nothing.
export interface RunCancel {
  ask(): void;
  learnId(runId: string): void;
}

export function createRunCancel(send: (runId: string) => void): RunCancel {
  let runId: string | null = null;
  let asked = false;
  let sent = false;
  const sendWhenReady = () => {
    if (!asked || runId === null || sent) return;
    sent = true;
    send(runId);
  };
  return {
    ask() {
      asked = true;
      sendWhenReady();
    },
    learnId(id) {
      if (runId !== null || id === "") return;
      runId = id;
      sendWhenReady();
    },
  };
}
