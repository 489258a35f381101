import { Fragment, type ReactNode } from "react";
import type { Dictionary } from "../i18n";
import { formatParts, type Values } from "../i18n/format";

// A dictionary text whose values are page elements (a value kept in an element of its own).
export function Filled({ template, values }: { template: string; values: Values<ReactNode> }) {
  return (
    <>
      {formatParts(template, values).map((part, i) => (
        <Fragment key={i}>{part}</Fragment>
      ))}
    </>
  );
}

// A failure's own text (the core's, unchanged) in an element of its own, behind a translated prefix.
export function FailureNote({ t, text, className, testId }: { t: Dictionary; text: string; className: string; testId: string }) {
  return (
    <p className={className}>
      <Filled template={t.failedWith} values={{ error: <span data-testid={testId}>{text}</span> }} />
    </p>
  );
}
