import { useLayoutEffect, useState, type DependencyList } from "react";
import { runSliced, type Steps } from "../lib/slices";

// The value of a stepped computation, run in slices between frames. Until a new value is ready
// the last finished one stays (undefined before the first); a small one is ready before paint.
// `budgetMs` is the time one slice may take.
export function useSlicedValue<T>(makeSteps: () => Steps<T>, deps: DependencyList, budgetMs?: number): T | undefined {
  const [finished, setFinished] = useState<{ value: T } | undefined>(undefined);
  useLayoutEffect(
    () => runSliced(makeSteps(), (value) => setFinished({ value }), budgetMs),
    deps,
  );
  return finished?.value;
}
