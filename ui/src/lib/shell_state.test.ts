import { describe, expect, it } from "vitest";
import { reduceShared } from "./shell_state";
import type { ChainSummary, StrategySpec } from "./types";

const strategy = (underlying: string) => ({ name: "s", underlying }) as StrategySpec;
const chain = (underlying: string) => ({ option_root: "SPXW", underlying }) as ChainSummary;

describe("the underlying rule", () => {
  it("moves a strategy on SYNTH to a chain loaded later", () => {
    const s = reduceShared({ strategy: strategy("SYNTH"), chain: null }, { chain: chain("SPX") });
    expect(s.strategy?.underlying).toBe("SPX");
  });

  it("moves a strategy that arrives on SYNTH after the chain", () => {
    const s = reduceShared({ strategy: null, chain: chain("SPX") }, { strategy: strategy("SYNTH") });
    expect(s.strategy?.underlying).toBe("SPX");
  });

  it("applies when SYNTH is typed while a chain is loaded", () => {
    const s = reduceShared({ strategy: strategy("SPX"), chain: chain("SPX") }, { strategy: strategy("SYNTH") });
    expect(s.strategy?.underlying).toBe("SPX");
  });

  it.each(["QQQ", "synth", "SYNTH "])("leaves a strategy on %j alone", (underlying) => {
    const s = reduceShared({ strategy: strategy(underlying), chain: null }, { chain: chain("SPX") });
    expect(s.strategy?.underlying).toBe(underlying);
  });

  it("keeps SYNTH while no chain is loaded", () => {
    const s = reduceShared({ strategy: null, chain: null }, { strategy: strategy("SYNTH") });
    expect(s.strategy?.underlying).toBe("SYNTH");
  });
});
