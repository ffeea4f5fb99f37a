import { TypedNumberInput, type NativeInput } from "./TypedNumberInput";

/** A text box for a number. The typed text stays as typed; a text that reads as a finite
 *  number sends it (rounded with `integer`, raised to `min`), any other text sends nothing. */
export function NumberField({
  value,
  onChange,
  integer,
  min,
  ...native
}: NativeInput & {
  value: number;
  onChange: (value: number) => void;
  integer?: boolean;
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
