import type { ReactNode } from "react";
import { TOGGLE } from "./ui";

interface ChoiceRowProps<T extends string> {
  choices: readonly { id: T; label: ReactNode }[];
  current: T | null;
  onChoose: (id: T) => void;
  // Names the data attribute that carries each choice's id, for tests and styling.
  dataKey?: string;
}

// A row of buttons of which the current one is highlighted.
export function ChoiceRow<T extends string>({ choices, current, onChoose, dataKey = "choice" }: ChoiceRowProps<T>) {
  return (
    <div className="flex flex-wrap gap-1.5">
      {choices.map(({ id, label }) => (
        <button
          key={id}
          type="button"
          {...{ [`data-${dataKey}`]: id }}
          aria-pressed={current === id}
          className={TOGGLE(current === id)}
          onClick={() => onChoose(id)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
