import { describe, expect, it } from "vitest";
import { reduceShared, type Shared } from "./shell_state";
import type { ChainSummary, StrategySpec } from "./types";

const strategy = (underlying: string) => ({ name: "s", underlying }) as StrategySpec;
const chain = (underlying: string) => ({ option_root: "SPXW", underlying }) as ChainSummary;

describe("the underlying rule", () => {
  it("moves a strategy on SYNTH to a chain loaded later", () => {
    const s = reduceShared({ strategy: strategy("SYNTH"), chain: null }, { chain: chain("SPX") });
    expect(s.strategy?.underlying).toBe("SPX");
  });

  it("moves a strategy on SYNTH to a chain of another underlying", () => {
    const s = reduceShared({ strategy: strategy("SYNTH"), chain: chain("SPX") }, { chain: chain("NDX") });
    expect(s.strategy?.underlying).toBe("NDX");
  });

  it("moves a first strategy that arrives on SYNTH after the chain", () => {
    const s = reduceShared({ strategy: null, chain: chain("SPX") }, { strategy: strategy("SYNTH") });
    expect(s.strategy?.underlying).toBe("SPX");
  });

  it.each<[string, Shared, Parameters<typeof reduceShared>[1]]>([
    ["SYNTH typed while a chain is loaded", { strategy: strategy("SPX"), chain: chain("SPX") }, { strategy: strategy("SYNTH") }],
    ["SYNTH typed through an edit", { strategy: strategy("SYNT"), chain: chain("SPX") }, { strategy: (s) => ({ ...s, underlying: "SYNTH" }) }],
  ])("moves the strategy on %s", (_, before, change) => {
    expect(reduceShared(before, change).strategy?.underlying).toBe("SPX");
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

describe("an edit of the strategy", () => {
  it("applies to the strategy as it stands when it arrives", () => {
    const before = { strategy: { ...strategy("SPX"), name: "edited since" }, chain: null };
    const s = reduceShared(before, { strategy: (cur) => ({ ...cur, underlying: "NDX" }) });
    expect(s.strategy).toEqual({ name: "edited since", underlying: "NDX" });
  });

  it("is dropped while there is no strategy, and an edit that changes nothing keeps the state", () => {
    const empty = { strategy: null, chain: null };
    expect(reduceShared(empty, { strategy: (cur) => cur })).toBe(empty);
    const held = { strategy: strategy("SPX"), chain: null };
    expect(reduceShared(held, { strategy: (cur) => cur })).toBe(held);
  });
});
