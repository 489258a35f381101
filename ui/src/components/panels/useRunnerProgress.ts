import { useEffect, useRef } from "react";
import { subscribeRunnerProgress } from "../../api/events";
import { createFrameBatcher } from "../../api/frameBatcher";
import type { CollectionRunProgress } from "../../types";

// Hands the last progress event of each display frame to the handler while the panel is shown,
// and each event as it arrives to `onArrival`. Progress of any run counts; a subscription that
// completes after teardown is ended at once.
export function useRunnerProgress(
  onProgress: (progress: CollectionRunProgress) => void,
  onArrival: (progress: CollectionRunProgress) => void = () => {},
): void {
  const handler = useRef(onProgress);
  handler.current = onProgress;
  const arrival = useRef(onArrival);
  arrival.current = onArrival;
  useEffect(() => {
    let ended = false;
    let unsubscribe: (() => void) | null = null;
    const batcher = createFrameBatcher<CollectionRunProgress>((batch) => handler.current(batch[batch.length - 1]));
    subscribeRunnerProgress((p) => {
      arrival.current(p);
      batcher.push(p);
    }).then(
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
