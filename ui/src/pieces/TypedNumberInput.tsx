import { useState, type InputHTMLAttributes } from "react";
import { textAfterValueChange, typedValue, valueText, type NumberRule } from "../lib/number_text";

export type NativeInput = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "min">;

/** The text box of both number fields. It shows what the user typed, and replaces that with
 *  the value's own text whenever the value changes to a number the typed text does not read
 *  as; a change of the text sends what the text reads as under `rule`, if anything. */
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
  const [text, setText] = useState(() => valueText(value));
  const [shownValue, setShownValue] = useState(value);
  if (!Object.is(shownValue, value)) {
    // Adjusting state while rendering, so the new text shows in the same paint.
    setShownValue(value);
    const next = textAfterValueChange(text, value);
    if (next !== text) setText(next);
  }
  return (
    <input
      {...native}
      type="text"
      inputMode="decimal"
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const v = typedValue(e.target.value, rule);
        if (v !== undefined) onRead(v);
      }}
    />
  );
}
