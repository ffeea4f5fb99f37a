import { useContext, useState, type InputHTMLAttributes } from "react";
import { textAfterChange, textIsInvalid, typedValue, valueText, type NumberRule } from "../lib/number_text";
import { FieldsReset } from "./FieldsReset";

export type NativeInput = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "min">;

/** The text box of both number fields. It shows what the user typed, and replaces that with
 *  the value's own text whenever the value changes to a number the typed text does not read
 *  as, or the screen resets its fields (FieldsReset); a change of the text sends what the
 *  text reads as under `rule`, if anything. Text the value is not taken from is marked
 *  invalid. */
export function TypedNumberInput({
  value,
  rule,
  onRead,
  ...native
}: NativeInput & {
  value: number | null;
  rule: NumberRule;
  onRead: (value: number | null) => void;
}) {
  const reset = useContext(FieldsReset);
  const [text, setText] = useState(() => valueText(value));
  const [seen, setSeen] = useState({ value, reset });
  if (!Object.is(seen.value, value) || seen.reset !== reset) {
    // Adjusting state while rendering, so the new text shows in the same paint.
    setSeen({ value, reset });
    const next = textAfterChange(text, value, {
      valueChanged: !Object.is(seen.value, value),
      outside: seen.reset !== reset,
    });
    if (next !== text) setText(next);
  }
  const invalid = textIsInvalid(text, rule);
  return (
    <input
      {...native}
      type="text"
      inputMode="decimal"
      aria-invalid={invalid || undefined}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const v = typedValue(e.target.value, rule);
        if (v !== undefined) onRead(v);
      }}
    />
  );
}
