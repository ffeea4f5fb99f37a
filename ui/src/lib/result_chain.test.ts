import { describe, expect, it } from "vitest";
import { GENERATED_SEED, otherChainLine, runChainOf, type RunChain } from "./result_chain";
import type { ChainSummary } from "./types";

// SPXW 2024-03-04 → 2024-03-08 at 5 minutes, downloaded from the terminal.
const spxw: ChainSummary = {
  option_root: "SPXW",
  underlying: "SPX",
  bars: 395,
  quotes: 120_000,
  expiries: 9,
  first: { date: 19786, minute_et: 570 },
  last: { date: 19790, minute_et: 960 },
  spot: 5123.7,
  source: { pulled_from: { vendor: "theta", version: "v3" }, days_cached: 0, days_pulled: 5 },
};
const loaded = (change: Partial<ChainSummary> = {}): RunChain => runChainOf({ ...spxw, ...change });
const generated = runChainOf(null);

describe("the line above a result from another chain", () => {
  it.each<[string, RunChain, RunChain, string | null]>([
    ["generated, still generated", generated, runChainOf(null), null],
    ["the same load", loaded(), loaded(), null],
    [
      "the same window loaded again, all from the cache now",
      loaded(),
      loaded({ source: { pulled_from: null, days_cached: 5, days_pulled: 0 } }),
      null,
    ],
    [
      "generated, then a chain loaded",
      generated,
      loaded(),
      "This result is from the generated chain. Run again to use SPXW 2024-03-04 → 2024-03-08.",
    ],
    [
      "a loaded chain, then released",
      loaded(),
      generated,
      "This result is from SPXW 2024-03-04 → 2024-03-08, which is no longer loaded. Run again to use the generated chain.",
    ],
    [
      "another window",
      loaded(),
      loaded({ last: { date: 19787, minute_et: 960 }, bars: 158 }),
      "This result is from SPXW 2024-03-04 → 2024-03-08. Run again to use SPXW 2024-03-04 → 2024-03-05.",
    ],
    [
      "another root over the same days",
      loaded(),
      loaded({ option_root: "SPX" }),
      "This result is from SPXW 2024-03-04 → 2024-03-08. Run again to use SPX 2024-03-04 → 2024-03-08.",
    ],
    [
      "an empty window",
      loaded({ bars: 0, quotes: 0, expiries: 0, first: null, last: null, spot: null }),
      loaded(),
      "This result is from SPXW (empty window). Run again to use SPXW 2024-03-04 → 2024-03-08.",
    ],
    [
      "the same window at another interval",
      loaded(),
      loaded({ bars: 1955, quotes: 600_000 }),
      "This result is from an earlier load of SPXW 2024-03-04 → 2024-03-08 (395 bars). Run again to use the one loaded now (1,955 bars).",
    ],
    [
      "the same window and bars with another Max DTE",
      loaded(),
      loaded({ quotes: 80_000, expiries: 5 }),
      "This result is from an earlier load of SPXW 2024-03-04 → 2024-03-08. Run again to use the chain loaded now.",
    ],
    [
      "another seed",
      { kind: "generated", seed: 7 },
      generated,
      `This result is from the generated chain of seed 7. Run again to use the one of seed ${GENERATED_SEED}.`,
    ],
  ])("%s", (_, ranOn, now, line) => expect(otherChainLine(ranOn, now)).toBe(line));
});
