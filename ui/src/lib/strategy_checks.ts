// The strategy's fields a run refuses before it is sent: an exit percentage that is not
// above 0 (a stop loss of -5 would close every trade at once) and an entry or exit time
// that is not HH:MM from 00:00 to 23:59. The Strategies screen marks each while it is
// typed; the Backtests and Sweeps screens send no run while one is there, and say which.
// The strategy holds what the fields show, so these read the strategy alone.

import { breaksAbove, type NumberRule } from "./number_text";
import { accepts } from "./sweep_values";
import { sentence } from "./text";
import type { StrategySpec, SweepAxis } from "./types";

/** The rule of the fields "Profit target %" and "Stop loss %": off, or a number above 0. */
export const EXIT_PERCENT: NumberRule = { optional: true, above: 0 };

/** Whether a time field's text is a time a run takes: HH:MM (or H:MM) from 00:00 to
 *  23:59, blanks around it allowed as the back end allows them. */
export function isTimeText(text: string): boolean {
  return accepts("time", text.trim());
}

/** The checked fields, named as the sweep axes that replace them. */
export type CheckedField = Extract<SweepAxis["axis"], "profit_target_pct" | "stop_loss_pct" | "entry_time" | "exit_time">;

/** The fields of `spec` a run refuses, in the order the Strategies screen shows them. */
export function refusedFields(spec: StrategySpec): CheckedField[] {
  const { entry, exit } = spec;
  const refused: [CheckedField, boolean][] = [
    ["entry_time", !isTimeText(entry.time_et)],
    ["profit_target_pct", breaksAbove(exit.profit_target_pct, EXIT_PERCENT)],
    ["stop_loss_pct", breaksAbove(exit.stop_loss_pct, EXIT_PERCENT)],
    ["exit_time", exit.time_et !== null && !isTimeText(exit.time_et)],
  ];
  return refused.filter(([, bad]) => bad).map(([field]) => field);
}

const NEEDS: Readonly<Record<CheckedField, string>> = {
  entry_time: "the entry Time ET needs a time as HH:MM from 00:00 to 23:59",
  profit_target_pct: "Profit target % needs a number above 0",
  stop_loss_pct: "Stop loss % needs a number above 0",
  exit_time: "the exit Time ET needs a time as HH:MM from 00:00 to 23:59",
};

/** Why a run is not sent, or null when nothing is refused: "Stop loss % needs a number
 *  above 0. Correct the marked field under Strategies to run." */
export function refusedFieldsLine(fields: readonly CheckedField[]): string | null {
  if (fields.length === 0) return null;
  const clauses = fields.map((f) => NEEDS[f]);
  const last = clauses.pop()!;
  const needs = clauses.length === 0 ? last : `${clauses.join(", ")} and ${last}`;
  const which = fields.length === 1 ? "the marked field" : "the marked fields";
  return `${sentence(needs)} Correct ${which} under Strategies to run.`;
}
