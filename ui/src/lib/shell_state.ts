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

/** The rule applies when the loaded chain's underlying changes, and to the first strategy
 *  (which may answer after the chain). An edit or a strategy picked later keeps what it
 *  says, so "SYNTH" can be typed, and a saved strategy on it picked, while a chain is
 *  loaded. */
export function reduceShared(shared: Shared, change: SharedChange): Shared {
  if ("chain" in change) {
    const next = { ...shared, chain: change.chain };
    const moved = change.chain !== null && change.chain.underlying !== shared.chain?.underlying;
    return moved ? withUnderlyingRule(next) : next;
  }
  const update = change.strategy;
  if (typeof update !== "function") {
    const next = { ...shared, strategy: update };
    return shared.strategy === null ? withUnderlyingRule(next) : next;
  }
  if (shared.strategy === null) return shared;
  const strategy = update(shared.strategy);
  return strategy === shared.strategy ? shared : { ...shared, strategy };
}
