// The axes of a sweep as the Sweeps screen edits them. A draft names one parameter (for a
// leg's strike, also the leg, by its 0-based position) and holds its values as typed; the
// screen shows each draft's message, counts the combinations and sends the converted axes.
// Each parameter, and each leg's strike, is swept at most once: the selects offer only the
// parameters no other draft sweeps. "contracts" and "capital %" are one parameter, the
// sizing: each replaces the whole of it, so beside the other it would change nothing.

import { formatCount } from "./format";
import {
  badPiecesMessage,
  numbersOf,
  optionalNumbersOf,
  optionalTextsOf,
  splitValues,
  type ValueKind,
} from "./sweep_values";
import type { SweepAxis } from "./types";

export type AxisKind = SweepAxis["axis"];

export interface AxisDraft {
  axis: AxisKind;
  /** The swept leg's position, from 0; read only by "leg_strike". */
  leg: number;
  text: string;
}

export interface KindInfo {
  label: string;
  placeholder: string;
  values: ValueKind;
  offAllowed: boolean;
}

/** The parameters in the order of every select and of "Add axis". */
export const AXIS_KINDS: readonly (readonly [AxisKind, KindInfo])[] = [
  ["entry_dte", { label: "entry DTE", placeholder: "0, 1, 7", values: "count", offAllowed: false }],
  ["entry_time", { label: "entry time", placeholder: "09:35, 10:00, 11:00", values: "time", offAllowed: false }],
  ["profit_target_pct", { label: "profit target %", placeholder: "25, 50, 75, off", values: "positive_number", offAllowed: true }],
  ["stop_loss_pct", { label: "stop loss %", placeholder: "100, 200, 300, off", values: "positive_number", offAllowed: true }],
  ["exit_time", { label: "exit time", placeholder: "15:00, 15:45, off", values: "time", offAllowed: true }],
  ["exit_at_dte", { label: "exit DTE", placeholder: "0, 7, 21, off", values: "count", offAllowed: true }],
  ["max_days_in_trade", { label: "max days", placeholder: "1, 3, 7, off", values: "count", offAllowed: true }],
  ["contracts", { label: "contracts", placeholder: "1, 2, 5", values: "positive_count", offAllowed: false }],
  ["percent_of_capital", { label: "capital %", placeholder: "2, 5, 10", values: "positive_number", offAllowed: false }],
  ["leg_strike", { label: "leg strike", placeholder: "0.10, 0.16, 0.30", values: "number", offAllowed: false }],
];

const KIND_INFO = new Map(AXIS_KINDS);

export function kindInfo(axis: AxisKind): KindInfo {
  return KIND_INFO.get(axis)!;
}

/** The most combinations a sweep may run. */
export const SWEEP_LIMIT = 10_000;

/** The drafts of the back end's default sweep: its values joined by ", ", off written
 *  "off", numbers as their shortest decimal text. */
export function draftsOf(axes: readonly SweepAxis[]): AxisDraft[] {
  return axes.map((a) => ({
    axis: a.axis,
    leg: a.axis === "leg_strike" ? a.leg : 0,
    text: (a.values as readonly (number | string | null)[]).map((v) => (v === null ? "off" : String(v))).join(", "),
  }));
}

/** The strategy member a kind sets: its own, but the sizing for both sizing kinds. */
function parameterOf(axis: AxisKind): string {
  return axis === "contracts" || axis === "percent_of_capital" ? "sizing" : axis;
}

function sameParameter(a: AxisDraft, b: AxisDraft): boolean {
  return parameterOf(a.axis) === parameterOf(b.axis) && (a.axis !== "leg_strike" || a.leg === b.leg);
}

/** The message of every draft, in order (null for none). Of two drafts of one parameter
 *  the later carries the message, naming the earlier by its position from 1. */
export function draftMessages(drafts: readonly AxisDraft[]): (string | null)[] {
  return drafts.map((d, i) => {
    const first = drafts.findIndex((o, j) => j !== i && sameParameter(o, d));
    if (first !== -1 && first < i) return `axis ${first + 1} already sweeps this rule`;
    const pieces = splitValues(d.text);
    if (pieces.length === 0) return "enter at least one value";
    const info = kindInfo(d.axis);
    return badPiecesMessage(pieces, info.values, info.offAllowed);
  });
}

/** The engine's axis of a draft, or null when no value comes out of its text. */
export function sweepAxis(d: AxisDraft): SweepAxis | null {
  const pieces = splitValues(d.text);
  let axis: SweepAxis;
  switch (d.axis) {
    case "entry_dte":
    case "contracts":
    case "percent_of_capital":
      axis = { axis: d.axis, values: numbersOf(pieces) };
      break;
    case "leg_strike":
      axis = { axis: d.axis, leg: d.leg, values: numbersOf(pieces) };
      break;
    case "profit_target_pct":
    case "stop_loss_pct":
    case "exit_at_dte":
    case "max_days_in_trade":
      axis = { axis: d.axis, values: optionalNumbersOf(pieces) };
      break;
    case "entry_time":
      axis = { axis: d.axis, values: pieces };
      break;
    case "exit_time":
      axis = { axis: d.axis, values: optionalTextsOf(pieces) };
      break;
  }
  return axis.values.length === 0 ? null : axis;
}

/** The axes a run sends, in the order of the drafts; drafts without values are left out. */
export function sweepAxes(drafts: readonly AxisDraft[]): SweepAxis[] {
  return drafts.map(sweepAxis).filter((a): a is SweepAxis => a !== null);
}

/** The product of the axes' numbers of values; 1 with no axis. */
export function combinationCount(axes: readonly SweepAxis[]): number {
  return axes.reduce((n, a) => n * a.values.length, 1);
}

/** "1 combination", "12,000 combinations". */
export function combinationsText(count: number): string {
  return `${formatCount(count)} combination${count === 1 ? "" : "s"}`;
}

/** The run button's text when no sweep runs. */
export function runLabel(drafts: readonly AxisDraft[]): string {
  return drafts.length === 0 ? "Run sweep" : `Run ${combinationsText(combinationCount(sweepAxes(drafts)))}`;
}

/** The line shown while the combinations are over the limit, else null. */
export function overLimitText(count: number): string | null {
  return count > SWEEP_LIMIT
    ? `${combinationsText(count)} is over the ${formatCount(SWEEP_LIMIT)} limit. Remove values or an axis to run the sweep.`
    : null;
}

/** Whether `axis` is free for the draft at `position` (for "Add axis", no position): no
 *  other draft sweeps its parameter (a sizing kind, the sizing); a leg's strike while other
 *  drafts sweep fewer legs' strikes than the strategy has legs (never without a strategy). */
export function kindIsFree(
  drafts: readonly AxisDraft[],
  axis: AxisKind,
  legCount: number,
  position?: number,
): boolean {
  const others = drafts.filter((d, i) => i !== position && parameterOf(d.axis) === parameterOf(axis));
  return axis === "leg_strike" ? others.length < legCount : others.length === 0;
}

/** The first leg position, from 0 up, whose strike no draft other than the one at
 *  `position` sweeps; 0 when every leg's is. */
export function freeLeg(drafts: readonly AxisDraft[], legCount: number, position?: number): number {
  const used = new Set(drafts.filter((d, i) => i !== position && d.axis === "leg_strike").map((d) => d.leg));
  for (let leg = 0; leg < legCount; leg++) if (!used.has(leg)) return leg;
  return 0;
}

/** The drafts with one more, of the first free parameter and an empty text, or unchanged
 *  when no parameter is free. */
export function addDraft(drafts: readonly AxisDraft[], legCount: number): AxisDraft[] {
  const free = AXIS_KINDS.find(([axis]) => kindIsFree(drafts, axis, legCount));
  if (free === undefined) return [...drafts];
  return [...drafts, { axis: free[0], leg: freeLeg(drafts, legCount), text: "" }];
}

/** The draft at `position` sweeping another parameter, its text kept; a leg's strike takes
 *  the first leg no other draft sweeps, any other parameter keeps the old leg. */
export function changeKind(drafts: readonly AxisDraft[], position: number, axis: AxisKind, legCount: number): AxisDraft[] {
  return drafts.map((d, i) =>
    i !== position ? d : { ...d, axis, leg: axis === "leg_strike" ? freeLeg(drafts, legCount, position) : d.leg },
  );
}
