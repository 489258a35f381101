import { useEffect, useRef } from "react";
import { subscribeRunnerProgress } from "../../api/events";
import { createFrameBatcher } from "../../api/frameBatcher";
import type { CollectionRunProgress } from "../../types";

// Hands the last progress event of each display frame to the handler while the panel is shown.
// Progress of any run counts; a subscription that completes after teardown is ended at once.
export function useRunnerProgress(onProgress: (progress: CollectionRunProgress) => void): void {
  const handler = useRef(onProgress);
  handler.current = onProgress;
  useEffect(() => {
    let ended = false;
    let unsubscribe: (() => void) | null = null;
    const batcher = createFrameBatcher<CollectionRunProgress>((batch) => handler.current(batch[batch.length - 1]));
    subscribeRunnerProgress((p) => batcher.push(p)).then(
      (end) => {
        if (ended) end();
        else unsubscribe = end;
      },
      () => {},
    );
    return () => {
      ended = true;
      batcher.dispose();
      unsubscribe?.();
    };
  }, []);
}
