import { useRef, useState } from "react";
import type { AvailableUpdate, UpdateProgress } from "../../api/updater";
import { errorText } from "../../api/errorText";

// What the update box needs of the shell's updater; the desktop shell's own answers come in
// through these three.
export interface UpdaterActions {
  check: () => Promise<AvailableUpdate | null>;
  downloadAndInstall: (onProgress: (progress: UpdateProgress) => void) => Promise<void>;
  relaunch: () => Promise<void>;
}

export type UpdaterPhase = "idle" | "checking" | "up_to_date" | "available" | "downloading" | "error";

export interface UpdaterState {
  phase: UpdaterPhase;
  update: AvailableUpdate | null;
  // Percentage of the download, or null when its size was not announced.
  percent: number | null;
  error: string | null;
}

export const IDLE_UPDATER: UpdaterState = { phase: "idle", update: null, percent: null, error: null };

// The update box's state machine; it starts idle each time the dialog opens.
export function useUpdater(actions: UpdaterActions) {
  const [state, setState] = useState<UpdaterState>(IDLE_UPDATER);
  const busy = state.phase === "checking" || state.phase === "downloading";
  const download = useRef({ total: null as number | null, received: 0 });

  const check = async () => {
    if (busy) return;
    setState((s) => ({ ...s, phase: "checking", error: null }));
    try {
      const update = await actions.check();
      setState((s) => ({ ...s, phase: update ? "available" : "up_to_date", update }));
    } catch (failure) {
      setState((s) => ({ ...s, phase: "error", error: errorText(failure) }));
    }
  };

  const onProgress = (progress: UpdateProgress) => {
    const d = download.current;
    if (progress.event === "Started") {
      d.total = progress.data.contentLength ?? null;
      d.received = 0;
      setState((s) => ({ ...s, percent: d.total !== null ? 0 : null }));
    } else if (progress.event === "Progress") {
      d.received += progress.data.chunkLength;
      const percent = d.total !== null && d.total > 0 ? Math.min(100, Math.round((d.received / d.total) * 100)) : null;
      setState((s) => ({ ...s, percent }));
    } else {
      setState((s) => ({ ...s, percent: 100 }));
    }
  };

  const install = async () => {
    if (!state.update || state.phase === "downloading") return;
    setState((s) => ({ ...s, phase: "downloading", percent: 0, error: null }));
    try {
      await actions.downloadAndInstall(onProgress);
      await actions.relaunch();
    } catch (failure) {
      setState((s) => ({ ...s, phase: "error", error: errorText(failure) }));
    }
  };

  return { state, busy, check, install };
}
