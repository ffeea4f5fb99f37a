import type { WholeType } from "../lib/number_text";
import { TypedNumberInput, type NativeInput } from "./TypedNumberInput";

/** As the number field, with null shown as empty text and blank text sending null; with
 *  `above`, a number not above it is sent as typed and marked (number_text.ts). */
export function OptionalNumberField({
  value,
  onChange,
  placeholder = "off",
  integer,
  min,
  above,
  ...native
}: NativeInput & {
  value: number | null;
  onChange: (value: number | null) => void;
  placeholder?: string;
  integer?: WholeType;
  min?: number;
  above?: number;
}) {
  return (
    <TypedNumberInput
      {...native}
      placeholder={placeholder}
      value={value}
      rule={{ integer, min, above, optional: true }}
      onRead={onChange}
    />
  );
}
