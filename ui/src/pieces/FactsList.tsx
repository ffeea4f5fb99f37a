import type { ReactNode } from "react";

export interface Fact {
  label: string;
  value: ReactNode;
}

/** A wrapping row of label and value pairs. */
export function FactsList({ items }: { items: readonly Fact[] }) {
  return (
    <div className="facts">
      {items.map((f) => (
        <div className="fact" key={f.label}>
          <span className="muted">{f.label}</span>
          <span className="fact-value">{f.value}</span>
        </div>
      ))}
    </div>
  );
}
