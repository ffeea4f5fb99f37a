import type { WholeType } from "../lib/number_text";
import { TypedNumberInput, type NativeInput } from "./TypedNumberInput";

/** As the number field, with null shown as empty text and blank text sending null. */
export function OptionalNumberField({
  value,
  onChange,
  placeholder = "off",
  integer,
  min,
  ...native
}: NativeInput & {
  value: number | null;
  onChange: (value: number | null) => void;
  placeholder?: string;
  integer?: WholeType;
  min?: number;
}) {
  return (
    <TypedNumberInput
      {...native}
      placeholder={placeholder}
      value={value}
      rule={{ integer, min, optional: true }}
      onRead={onChange}
    />
  );
}
