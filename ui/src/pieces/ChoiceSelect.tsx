import type { SelectHTMLAttributes } from "react";

type Native = Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "onChange">;

/** A select over fixed choices (value and shown text, in the order listed). */
export function ChoiceSelect<V extends string>({
  value,
  choices,
  onChange,
  ...native
}: Native & {
  value: V;
  choices: readonly (readonly [V, string])[];
  onChange: (value: V) => void;
}) {
  return (
    <select {...native} value={value} onChange={(e) => onChange(e.target.value as V)}>
      {choices.map(([v, text]) => (
        <option key={v} value={v}>
          {text}
        </option>
      ))}
    </select>
  );
}
