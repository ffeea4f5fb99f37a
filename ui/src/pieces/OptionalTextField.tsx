import type { InputHTMLAttributes } from "react";

type Native = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange">;

/** A text box for optional text: blank (after trimming) sends null, anything else the text
 *  exactly as typed. */
export function OptionalTextField({
  value,
  onChange,
  placeholder = "off",
  ...native
}: Native & {
  value: string | null;
  onChange: (value: string | null) => void;
  placeholder?: string;
}) {
  return (
    <input
      {...native}
      type="text"
      placeholder={placeholder}
      value={value ?? ""}
      onChange={(e) => onChange(e.target.value.trim() === "" ? null : e.target.value)}
    />
  );
}
