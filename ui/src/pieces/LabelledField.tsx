import type { ReactNode } from "react";

/** A label above its control; clicking the label focuses the control. */
export function LabelledField({ label, children }: { label: ReactNode; children?: ReactNode }) {
  return (
    <label className="field">
      {label}
      {children}
    </label>
  );
}
