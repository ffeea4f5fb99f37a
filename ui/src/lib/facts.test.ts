import { describe, expect, it } from "vitest";
import { demoStrategy } from "../../test/fixtures";
import { chainFacts, sourceText, strategyFacts } from "./facts";
import type { ChainSummary, LoadSource } from "./types";

describe("the chain facts", () => {
  it.each<[LoadSource, string]>([
    [{ pulled_from: null, days_cached: 20, days_pulled: 0 }, "all from cache"],
    [{ pulled_from: { vendor: "databento" }, days_cached: 5, days_pulled: 0 }, "all from cache"],
    [{ pulled_from: { vendor: "theta", version: "v3" }, days_cached: 0, days_pulled: 20 }, "downloaded via Terminal v3"],
    [{ pulled_from: { vendor: "databento" }, days_cached: 12, days_pulled: 3 }, "12 cached, 3 via Databento"],
  ])("say where the days of %j came from: %s", (source, text) => expect(sourceText(source)).toBe(text));

  it("name the generated chain when none is loaded", () => {
    expect(chainFacts(null)).toEqual([{ label: "Data", value: "generated chain" }]);
  });

  it("describe a loaded chain, and an empty one", () => {
    const chain: ChainSummary = {
      option_root: "SPXW",
      underlying: "SPX",
      bars: 15_600,
      quotes: 1_000_000,
      expiries: 40,
      first: { date: 20000, minute_et: 570 },
      last: { date: 20019, minute_et: 955 },
      spot: 5012.4,
      source: { pulled_from: null, days_cached: 20, days_pulled: 0 },
    };
    expect(chainFacts(chain)).toEqual([
      { label: "Root", value: "SPXW" },
      { label: "Window", value: "2024-10-04 → 2024-10-23" },
      { label: "Bars", value: "15,600" },
      { label: "Source", value: "all from cache" },
    ]);
    expect(chainFacts({ ...chain, first: null, last: null })[1]).toEqual({ label: "Window", value: "empty" });
  });
});

describe("the strategy facts", () => {
  it("sum up the demonstration strategy", () => {
    expect(strategyFacts(demoStrategy()).map((f) => `${f.label}: ${f.value}`)).toEqual([
      "Underlying: SYNTH",
      "Legs: 4",
      "DTE: 0",
      "Entry: daily, 09:35 ET",
      "Sizing: 1 contract",
      "Max open: 1",
    ]);
  });
});
