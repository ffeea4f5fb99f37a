import { upperCased } from "../lib/upper_case";

/** A text input whose text is upper-cased as it is typed, the caret staying where the user
 *  typed: the field's own text is replaced before React renders it, so React finds nothing
 *  to change and leaves the caret alone. */
export function UpperCaseInput({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  return (
    <input
      type="text"
      value={value}
      onChange={(e) => {
        const input = e.target;
        const typed = input.value;
        const end = typed.length;
        const shown = upperCased({ text: typed, start: input.selectionStart ?? end, end: input.selectionEnd ?? end });
        if (shown.text !== typed) {
          input.value = shown.text;
          input.setSelectionRange(shown.start, shown.end);
        }
        onChange(shown.text);
      }}
    />
  );
}
