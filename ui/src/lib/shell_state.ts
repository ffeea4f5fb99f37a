// The state the shell holds for the screens: the edited strategy and the loaded chain's
// summary, kept together so the underlying rule sees both whichever changes.

import type { ChainSummary, StrategySpec } from "./types";

/** The engine's demonstration strategy trades this placeholder underlying. */
export const PLACEHOLDER_UNDERLYING = "SYNTH";

export interface Shared {
  strategy: StrategySpec | null;
  chain: ChainSummary | null;
}

/** With a chain loaded, a strategy still on the placeholder underlying trades the chain's
 *  underlying instead; any other strategy is left alone. */
export function withUnderlyingRule(shared: Shared): Shared {
  const { strategy, chain } = shared;
  if (chain === null || strategy === null || strategy.underlying !== PLACEHOLDER_UNDERLYING) {
    return shared;
  }
  return { chain, strategy: { ...strategy, underlying: chain.underlying } };
}

export type SharedChange = { strategy: StrategySpec } | { chain: ChainSummary | null };

export function reduceShared(shared: Shared, change: SharedChange): Shared {
  return withUnderlyingRule({ ...shared, ...change });
}
