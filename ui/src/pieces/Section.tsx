import type { ReactNode } from "react";

/** A screen's container, hidden (yet still mounted) unless `shown`. */
export function Section({ shown, children }: { shown: boolean; children?: ReactNode }) {
  return (
    <div className="section" hidden={!shown}>
      {children}
    </div>
  );
}
