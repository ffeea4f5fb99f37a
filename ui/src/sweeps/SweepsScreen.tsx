// The Sweeps screen: runs the edited strategy over a grid of parameter values. A
// placeholder until the screen is built.

import type { ChainSummary, StrategySpec } from "../lib/types";
import { Note, Strip } from "../pieces";

export interface SweepsProps {
  spec: StrategySpec | null;
  chain: ChainSummary | null;
}

export function SweepsScreen({ spec }: SweepsProps) {
  return (
    <div className="panel wide">
      <Strip title={spec === null ? "No strategy" : spec.name} />
      <Note>Parameter sweeps come here.</Note>
    </div>
  );
}
