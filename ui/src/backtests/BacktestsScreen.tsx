// The Backtests screen: runs the edited strategy once and shows its result. A placeholder
// until the screen is built.

import type { ChainSummary, StrategySpec } from "../lib/types";
import { Note, Strip } from "../pieces";

export interface BacktestsProps {
  spec: StrategySpec | null;
  chain: ChainSummary | null;
}

export function BacktestsScreen({ spec }: BacktestsProps) {
  return (
    <div className="panel wide">
      <Strip title={spec === null ? "No strategy" : spec.name} />
      <Note>Backtests come here.</Note>
    </div>
  );
}
