// The Strategies screen: edits the one strategy the interface works with and keeps the
// library of saved strategies. A placeholder until the screen is built.

import type { StrategySpec } from "../lib/types";
import { Note, Strip } from "../pieces";

export interface StrategiesProps {
  spec: StrategySpec | null;
  onChange: (spec: StrategySpec) => void;
}

export function StrategiesScreen({ spec }: StrategiesProps) {
  return (
    <div className="panel wide">
      <Strip title={spec === null ? "Strategies" : spec.name.trim() || "Unnamed strategy"} />
      <Note>The strategy editor comes here.</Note>
    </div>
  );
}
