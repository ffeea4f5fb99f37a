import { describe, expect, it } from "vitest";
import { demoStrategy } from "../../test/fixtures";
import { isTimeText, refusedFields, refusedFieldsLine, type CheckedField } from "./strategy_checks";
import type { EntrySpec, ExitSpec, StrategySpec } from "./types";

const spec = (exit: Partial<ExitSpec> = {}, entry: Partial<EntrySpec> = {}): StrategySpec => {
  const s = demoStrategy();
  return { ...s, entry: { ...s.entry, ...entry }, exit: { ...s.exit, ...exit } };
};

describe("the time a run takes", () => {
  it.each([
    ["09:35", true],
    ["9:35", true],
    ["00:00", true],
    ["23:59", true],
    [" 15:45 ", true],
    ["25:00", false],
    ["24:00", false],
    ["12:60", false],
    ["9:5", false],
    ["0935", false],
    ["9:3x", false],
    ["", false],
  ])("%j: %s", (text, ok) => expect(isTimeText(text)).toBe(ok));
});

describe("the fields a run refuses", () => {
  it.each<[string, StrategySpec, CheckedField[]]>([
    ["none in the demonstration strategy", spec(), []],
    ["none with every exit rule off", spec({ profit_target_pct: null, stop_loss_pct: null, time_et: null }), []],
    ["a stop loss of -5", spec({ stop_loss_pct: -5 }), ["stop_loss_pct"]],
    ["a profit target of 0", spec({ profit_target_pct: 0 }), ["profit_target_pct"]],
    ["a small stop loss taken", spec({ stop_loss_pct: 0.5 }), []],
    ["an entry at 25:00", spec({}, { time_et: "25:00" }), ["entry_time"]],
    ["an exit at 25:00", spec({ time_et: "25:00" }), ["exit_time"]],
    [
      "all four, in the screen's order",
      spec({ profit_target_pct: -1, stop_loss_pct: -5, time_et: "x" }, { time_et: "25:00" }),
      ["entry_time", "profit_target_pct", "stop_loss_pct", "exit_time"],
    ],
  ])("%s", (_, s, fields) => expect(refusedFields(s)).toEqual(fields));
});

describe("the line that says why a run is not sent", () => {
  it.each<[CheckedField[], string | null]>([
    [[], null],
    [["stop_loss_pct"], "Stop loss % needs a number above 0. Correct the marked field under Strategies to run."],
    [
      ["entry_time"],
      "The entry Time ET needs a time as HH:MM from 00:00 to 23:59. Correct the marked field under Strategies to run.",
    ],
    [
      ["stop_loss_pct", "exit_time"],
      "Stop loss % needs a number above 0 and the exit Time ET needs a time as HH:MM from 00:00 to 23:59. Correct the marked fields under Strategies to run.",
    ],
    [
      ["entry_time", "profit_target_pct", "stop_loss_pct"],
      "The entry Time ET needs a time as HH:MM from 00:00 to 23:59, Profit target % needs a number above 0 and Stop loss % needs a number above 0. Correct the marked fields under Strategies to run.",
    ],
  ])("%j", (fields, line) => expect(refusedFieldsLine(fields)).toBe(line));
});
