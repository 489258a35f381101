import { FIELD } from "./ui";

interface MethodSelectProps {
  value: string;
  methods: readonly string[];
  onChange: (method: string) => void;
  // The field's accessible name, in the interface language.
  label: string;
  // Extra classes beside the shared field look (a height, for instance).
  className?: string;
}

// The method picker of a request or a mock rule.
export function MethodSelect({ value, methods, onChange, label, className }: MethodSelectProps) {
  // A method the list lacks (from an import, the history or another client of the core) is
  // still shown as it is.
  const shown = methods.includes(value) ? methods : [value, ...methods];
  return (
    <select
      aria-label={label}
      className={[FIELD, className, "w-28 font-mono font-semibold"].filter(Boolean).join(" ")}
      value={value}
      onChange={(e) => onChange(e.target.value)}
    >
      {shown.map((m) => (
        <option key={m} value={m}>
          {m}
        </option>
      ))}
    </select>
  );
}
