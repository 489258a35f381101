import { useState } from "react";
import { FIELD } from "../ui";

// The whole number a field's text stands for, inside [min, max]; `fallback` when it is not
// a number at all.
export function clampedNumber(text: string, min: number, max: number, fallback: number): number {
  const value = text.trim() === "" ? Number.NaN : Number(text);
  if (!Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.round(value)));
}

interface ClampedNumberFieldProps {
  value: number;
  min: number;
  max: number;
  fallback: number;
  onChange: (value: number) => void;
  label: string;
  title?: string;
  disabled?: boolean;
  className?: string;
}

// A number field that only ever reports whole numbers in range. While it has the focus the
// text is kept as typed (so "9" on the way to "9100" is not pulled up to the minimum); a
// value in range is reported at once, anything else when the field is left.
export function ClampedNumberField(props: ClampedNumberFieldProps) {
  const { value, min, max, fallback, onChange } = props;
  const [draft, setDraft] = useState<string | null>(null);
  const commit = (text: string) => {
    const next = clampedNumber(text, min, max, fallback);
    if (next !== value) onChange(next);
  };
  return (
    <input
      type="number"
      aria-label={props.label}
      title={props.title}
      min={min}
      max={max}
      disabled={props.disabled}
      className={`${FIELD} ${props.className ?? ""}`}
      value={draft ?? String(value)}
      onChange={(e) => {
        const text = e.target.value;
        setDraft(text);
        const typed = Number(text);
        if (text.trim() !== "" && Number.isInteger(typed) && typed >= min && typed <= max) commit(text);
      }}
      onBlur={(e) => {
        commit(e.target.value);
        setDraft(null);
      }}
    />
  );
}
