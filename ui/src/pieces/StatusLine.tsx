import type { ReactNode } from "react";

/** "waiting" draws the grey dot; any other tone ("up", "down") is added to the dot's class. */
export type Tone = "waiting" | "up" | "down";

export function StatusLine({ tone, children }: { tone: Tone; children?: ReactNode }) {
  return (
    <div className="status">
      <span className={tone === "waiting" ? "dot" : `dot ${tone}`} />
      <span>{children}</span>
    </div>
  );
}
