import type { Dictionary } from "../i18n";

// The dot beside a request that holds edits not yet saved; its text is a tooltip, kept out of
// the name of the button it sits in.
export function UnsavedMark({ t }: { t: Dictionary }) {
  return (
    <span
      aria-hidden="true"
      title={t.unsavedChanges}
      data-testid="unsaved-mark"
      className="h-2 w-2 shrink-0 rounded-full bg-amber-400"
    />
  );
}
