// Which chain a result was run on, and the one line a screen shows above a result whose
// chain is no longer the one a run would use: a result stands until the next successful
// run, so after a load (or a chain released) it would otherwise sit under facts of
// another chain without a word.

import { windowText } from "./facts";
import { formatCount } from "./format";
import type { ChainSummary } from "./types";

/** The seed of the back end's default synthetic settings. The page sends no synthetic
 *  settings with a run, so every generated chain it runs on is the one of this seed. */
export const GENERATED_SEED = 42;

/** The chain a run went to: the loaded chain as the shell held it when the run was sent,
 *  or the generated one with its seed. */
export type RunChain = { kind: "generated"; seed: number } | { kind: "loaded"; chain: ChainSummary };

/** A result as a screen shows it, with the chain its run went to. */
export interface Ran<Result> {
  result: Result;
  ranOn: RunChain;
}

/** The chain a run sent now goes to: the loaded one, or a generated one without it. */
export function runChainOf(chain: ChainSummary | null): RunChain {
  return chain === null ? { kind: "generated", seed: GENERATED_SEED } : { kind: "loaded", chain };
}

/** A loaded chain's own facts: everything its summary says but where its days came from,
 *  so loading the same window again (now all from the cache) is the same chain. */
function chainKey(chain: ChainSummary): string {
  const { option_root, underlying, bars, quotes, expiries, first, last, spot } = chain;
  return JSON.stringify([option_root, underlying, bars, quotes, expiries, first, last, spot]);
}

export function sameChain(a: RunChain, b: RunChain): boolean {
  if (a.kind === "generated") return b.kind === "generated" && a.seed === b.seed;
  return b.kind === "loaded" && chainKey(a.chain) === chainKey(b.chain);
}

/** "the generated chain", or a loaded chain by its root and window: "SPXW 2024-03-04 →
 *  2024-03-08", "SPXW (empty window)". */
export function chainName(on: RunChain): string {
  if (on.kind === "generated") return "the generated chain";
  const window = windowText(on.chain);
  return `${on.chain.option_root} ${window === "empty" ? "(empty window)" : window}`;
}

const barsText = (chain: ChainSummary) => `${formatCount(chain.bars)} bar${chain.bars === 1 ? "" : "s"}`;

/** The line above a result run on `ranOn` while a run would now go to `now`, or null when
 *  they are the same chain. */
export function otherChainLine(ranOn: RunChain, now: RunChain): string | null {
  if (sameChain(ranOn, now)) return null;
  if (now.kind === "generated") {
    return ranOn.kind === "generated"
      ? `This result is from the generated chain of seed ${ranOn.seed}. Run again to use the one of seed ${now.seed}.`
      : `This result is from ${chainName(ranOn)}, which is no longer loaded. Run again to use the generated chain.`;
  }
  const was = chainName(ranOn);
  const is = chainName(now);
  if (ranOn.kind === "generated" || was !== is) return `This result is from ${was}. Run again to use ${is}.`;
  // Two loads of one window that differ (another interval, another Max DTE, days cached
  // since): the names alone read alike, so the bar counts say which is which.
  const [before, after] = [barsText(ranOn.chain), barsText(now.chain)];
  return before === after
    ? `This result is from an earlier load of ${was}. Run again to use the chain loaded now.`
    : `This result is from an earlier load of ${was} (${before}). Run again to use the one loaded now (${after}).`;
}
