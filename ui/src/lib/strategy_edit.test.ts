import { describe, expect, it } from "vitest";
import { demoStrategy } from "../../test/fixtures";
import {
  absoluteStrike,
  addLeg,
  removeLeg,
  setAbsoluteStrike,
  setFrequencyDays,
  setFrequencyMode,
  setLegMember,
  setMember,
  setPart,
  setSizingValue,
  setStrikeMode,
  setStrikeValue,
  sizingFor,
  type Edit,
} from "./strategy_edit";
import type { LegSpec, StrategySpec } from "./types";

/** The strategy rebuilt member by member in the order the back end writes it, so a text
 *  that differs from this one would read "unsaved changes" straight after a save. */
function backEndOrder(s: StrategySpec): StrategySpec {
  const leg = (l: LegSpec): LegSpec => ({
    option_type: l.option_type,
    side: l.side,
    quantity: l.quantity,
    strike: { mode: l.strike.mode, value: l.strike.value },
    dte_override: l.dte_override,
  });
  const f = s.entry.frequency;
  return {
    name: s.name,
    underlying: s.underlying,
    legs: s.legs.map(leg),
    entry: {
      dte: s.entry.dte,
      time_et: s.entry.time_et,
      frequency: f.mode === "every_n_days" ? { mode: f.mode, value: f.value } : { mode: f.mode },
      max_concurrent: s.entry.max_concurrent,
    },
    exit: {
      profit_target_pct: s.exit.profit_target_pct,
      stop_loss_pct: s.exit.stop_loss_pct,
      time_et: s.exit.time_et,
      at_dte: s.exit.at_dte,
      max_days_in_trade: s.exit.max_days_in_trade,
    },
    sizing: { mode: s.sizing.mode, value: s.sizing.value },
    config: {
      starting_capital: s.config.starting_capital,
      commission_per_contract: s.config.commission_per_contract,
      slippage: s.config.slippage,
      contract_multiplier: s.config.contract_multiplier,
      margin_model: s.config.margin_model,
      settlement: s.config.settlement,
    },
  };
}

const json = (s: StrategySpec) => JSON.stringify(s);

const EDITS: [string, Edit, (s: StrategySpec) => unknown, unknown][] = [
  ["the name, as typed", setMember("name", "  Wide condor "), (s) => s.name, "  Wide condor "],
  ["a quantity", setLegMember(1, "quantity", 3), (s) => s.legs[1].quantity, 3],
  ["a leg's own DTE", setLegMember(0, "dte_override", 7), (s) => s.legs[0].dte_override, 7],
  ["a strike value, keeping the mode", setStrikeValue(1, -3), (s) => s.legs[1].strike, { mode: "offset_pct", value: -3 }],
  ["a strike by offset", setStrikeMode(0, "offset_pct"), (s) => s.legs[0].strike, { mode: "offset_pct", value: -2 }],
  ["a strike by delta", setStrikeMode(1, "delta"), (s) => s.legs[1].strike, { mode: "delta", value: 0.16 }],
  ["an absolute strike", setAbsoluteStrike(2, 5010), (s) => s.legs[2].strike, { mode: "absolute", value: 5010 }],
  ["a new leg", addLeg, (s) => s.legs[4], { option_type: "put", side: "short", quantity: 1, strike: { mode: "delta", value: 0.16 }, dte_override: null }],
  ["every N days", setFrequencyMode("every_n_days"), (s) => s.entry.frequency, { mode: "every_n_days", value: 7 }],
  ["on exit", setFrequencyMode("on_exit"), (s) => s.entry.frequency, { mode: "on_exit" }],
  ["the entry time, as typed", setPart("entry", { time_et: "9:3" }), (s) => s.entry.time_et, "9:3"],
  ["an exit rule turned off", setPart("exit", { profit_target_pct: null }), (s) => s.exit.profit_target_pct, null],
  ["an exit rule turned on", setPart("exit", { at_dte: 0 }), (s) => s.exit.at_dte, 0],
  ["sizing by capital", setMember("sizing", sizingFor("percent_of_capital")), (s) => s.sizing, { mode: "percent_of_capital", value: 5 }],
  ["the sizing's value", setSizingValue(4), (s) => s.sizing, { mode: "contracts", value: 4 }],
  ["the margin model", setPart("config", { margin_model: "cash" }), (s) => s.config.margin_model, "cash"],
  ["the starting capital", setPart("config", { starting_capital: 25_000 }), (s) => s.config.starting_capital, 25_000],
];

describe("an edit of the strategy", () => {
  it.each(EDITS)("sets %s and keeps the back end's member order", (_, edit, read, expected) => {
    const before = demoStrategy();
    const after = edit(before);
    expect(read(after)).toEqual(expected);
    expect(json(after)).toBe(json(backEndOrder(after)));
    expect(json(before)).toBe(json(demoStrategy())); // the strategy edited is left as it was
  });

  it("keeps everything it does not change", () => {
    const before = demoStrategy();
    const after = setLegMember(1, "quantity", 3)(before);
    expect(after.legs[0]).toBe(before.legs[0]);
    expect(after.entry).toBe(before.entry);
    expect({ ...after, legs: before.legs }).toEqual(before);
  });

  it("gives every N days its 7 again after switching away and back, and no value otherwise", () => {
    const every = setFrequencyDays(3)(setFrequencyMode("every_n_days")(demoStrategy()));
    expect(every.entry.frequency).toEqual({ mode: "every_n_days", value: 3 });
    expect(setFrequencyMode("every_n_days")(every).entry.frequency).toEqual({ mode: "every_n_days", value: 3 });
    const daily = setFrequencyMode("daily")(every);
    expect(json(daily)).toContain('"frequency":{"mode":"daily"}');
    expect(setFrequencyMode("every_n_days")(daily).entry.frequency).toEqual({ mode: "every_n_days", value: 7 });
    expect(setFrequencyDays(5)(daily)).toBe(daily);
  });

  it("leaves a leg that no longer exists alone, and removes the leg it names", () => {
    const s = demoStrategy();
    expect(setAbsoluteStrike(4, 5000)(s)).toBe(s);
    const three = removeLeg(1)(s);
    expect(three.legs.map((l) => `${l.side} ${l.option_type}`)).toEqual(["short put", "short call", "long call"]);
  });
});

describe("the default absolute strike", () => {
  it.each([
    [5012.4, 5010],
    [5012.5, 5015],
    [187.6, 188],
    [187.5, 188],
    [200, 200],
    [199.6, 200],
    [202.4, 200],
    [0.3, 0],
    [null, 4700],
    [undefined, 4700],
    [0, 4700],
    [-5, 4700],
    [Number.NaN, 4700],
  ])("from a spot of %s is %d", (spot, strike) => expect(absoluteStrike(spot)).toBe(strike));
});
