import type { Dictionary } from "../i18n";

// The dot beside a request that holds edits not yet saved.
export function UnsavedMark({ t }: { t: Dictionary }) {
  return (
    <span
      role="img"
      aria-label={t.unsavedChanges}
      title={t.unsavedChanges}
      data-testid="unsaved-mark"
      className="h-2 w-2 shrink-0 rounded-full bg-amber-400"
    />
  );
}
