import type { WholeType } from "../lib/number_text";
import { TypedNumberInput, type NativeInput } from "./TypedNumberInput";

/** A text box for a number. The typed text stays as typed; a text that reads as a finite
 *  number sends it (rounded to a whole number of the type `integer` names, raised to
 *  `min`), any other text, or a number past what that type holds, sends nothing. */
export function NumberField({
  value,
  onChange,
  integer,
  min,
  ...native
}: NativeInput & {
  value: number;
  onChange: (value: number) => void;
  integer?: WholeType;
  min?: number;
}) {
  return (
    <TypedNumberInput
      {...native}
      value={value}
      rule={{ integer, min }}
      onRead={(v) => v !== null && onChange(v)}
    />
  );
}
