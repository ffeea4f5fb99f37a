// The state the shell holds for the screens: the edited strategy and the loaded chain's
// summary, kept together so the underlying rule sees both whichever changes.

import type { ChainSummary, StrategySpec } from "./types";

/** The engine's demonstration strategy trades this placeholder underlying. */
export const PLACEHOLDER_UNDERLYING = "SYNTH";

export interface Shared {
  strategy: StrategySpec | null;
  chain: ChainSummary | null;
}

/** A new strategy, or an edit of the strategy as it stands when the change is applied (so
 *  a late answer never overwrites edits made while it was awaited). */
export type StrategyChange = StrategySpec | ((current: StrategySpec) => StrategySpec);

export type SharedChange = { strategy: StrategyChange } | { chain: ChainSummary | null };

/** With a chain loaded, a strategy still on the placeholder underlying trades the chain's
 *  underlying instead; any other strategy is left alone. */
export function withUnderlyingRule(shared: Shared): Shared {
  const { strategy, chain } = shared;
  if (chain === null || strategy === null || strategy.underlying !== PLACEHOLDER_UNDERLYING) {
    return shared;
  }
  return { chain, strategy: { ...strategy, underlying: chain.underlying } };
}

/** The rule applies whenever either changes: a chain loaded later moves a strategy still
 *  on "SYNTH" to its underlying, and so does a strategy that comes to say "SYNTH" (the
 *  first one answered, one picked from the library, or "SYNTH" typed) while a chain is
 *  loaded. An edit that changes nothing keeps the state as it is. */
export function reduceShared(shared: Shared, change: SharedChange): Shared {
  if ("chain" in change) return withUnderlyingRule({ ...shared, chain: change.chain });
  const update = change.strategy;
  if (typeof update === "function") {
    if (shared.strategy === null) return shared;
    const strategy = update(shared.strategy);
    if (strategy === shared.strategy) return shared;
    return withUnderlyingRule({ ...shared, strategy });
  }
  return withUnderlyingRule({ ...shared, strategy: update });
}
