import type { SelectHTMLAttributes } from "react";

type Native = Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "onChange">;

/** A select over fixed choices (value and shown text, in the order listed); a choice for
 *  which `unavailable` holds is shown disabled. */
export function ChoiceSelect<V extends string>({
  value,
  choices,
  onChange,
  unavailable,
  ...native
}: Native & {
  value: V;
  choices: readonly (readonly [V, string])[];
  onChange: (value: V) => void;
  unavailable?: (value: V) => boolean;
}) {
  return (
    <select {...native} value={value} onChange={(e) => onChange(e.target.value as V)}>
      {choices.map(([v, text]) => (
        <option key={v} value={v} disabled={unavailable?.(v)}>
          {text}
        </option>
      ))}
    </select>
  );
}
