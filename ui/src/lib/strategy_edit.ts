// The strategy editor's vocabulary and its edits. An edit is a function from the strategy
// as it is to the strategy after the change, so an answer that arrives late (the default
// strike) applies to the strategy as it stands then, not as it stood when it was asked.
//
// Every value built here lists its members in the back end's order (types.ts), and every
// edit replaces one member in place, keeping the others and their order: the editor tells
// "saved" from "unsaved changes" by the JSON text, so a fresh save must read back the same.

import type {
  EntryFrequency,
  LegSpec,
  MarginModel,
  Sizing,
  StrategySpec,
  StrikeSelector,
} from "./types";

export type Edit = (spec: StrategySpec) => StrategySpec;

/** A select's choices: value and shown text, in the order the select lists them. */
export type Choices<V extends string> = readonly (readonly [V, string])[];

export const OPTION_TYPES: Choices<LegSpec["option_type"]> = [["put", "put"], ["call", "call"]];
export const SIDES: Choices<LegSpec["side"]> = [["short", "short"], ["long", "long"]];
export const STRIKE_MODES: Choices<StrikeSelector["mode"]> = [
  ["delta", "delta"],
  ["offset_pct", "% from spot"],
  ["absolute", "strike price"],
];
export const FREQUENCIES: Choices<EntryFrequency["mode"]> = [
  ["daily", "daily"],
  ["every_n_days", "every N days"],
  ["on_exit", "when the last one closes"],
];
export const SIZINGS: Choices<Sizing["mode"]> = [
  ["contracts", "fixed contracts"],
  ["percent_of_capital", "% of capital"],
];
export const MARGIN_MODELS: Choices<MarginModel> = [
  ["index", "index 15%"],
  ["equity", "equity 20%"],
  ["cash", "cash secured"],
];

/** The leg "Add leg" appends: a short put of one contract at 0.16 delta, on the entry DTE. */
export function newLeg(): LegSpec {
  return { option_type: "put", side: "short", quantity: 1, strike: { mode: "delta", value: 0.16 }, dte_override: null };
}

/** The strike a mode starts with; "absolute" takes its default from the loaded chain
 *  (absoluteStrike) and is not offered here. */
export function strikeFor(mode: "delta" | "offset_pct"): StrikeSelector {
  return mode === "delta" ? { mode, value: 0.16 } : { mode, value: -2 };
}

/** The absolute strike a leg switched to "strike price" starts at: the chain's spot on the
 *  nearest multiple of 5 (of 1 below 200), halves rounding up; 4700 without a spot. */
export function absoluteStrike(spot: number | null | undefined): number {
  if (typeof spot !== "number" || !(spot > 0) || !Number.isFinite(spot)) return 4700;
  const step = spot >= 200 ? 5 : 1;
  return Math.floor(spot / step + 0.5) * step;
}

/** The frequency a mode starts with; "every N days" keeps the current count, else 7. */
export function frequencyFor(mode: EntryFrequency["mode"], current: EntryFrequency): EntryFrequency {
  if (mode !== "every_n_days") return { mode };
  return { mode, value: current.mode === "every_n_days" ? current.value : 7 };
}

export function sizingFor(mode: Sizing["mode"]): Sizing {
  return mode === "contracts" ? { mode, value: 1 } : { mode, value: 5 };
}

/** Replaces one member of the strategy. */
export function setMember<K extends keyof StrategySpec>(key: K, value: StrategySpec[K]): Edit {
  return (s) => ({ ...s, [key]: value });
}

/** Replaces members of one part of the strategy (entry, exit, config). */
export function setPart<K extends "entry" | "exit" | "config">(part: K, change: Partial<StrategySpec[K]>): Edit {
  return (s) => ({ ...s, [part]: { ...s[part], ...change } });
}

/** Changes leg `index`; a leg that no longer exists is left alone. */
export function editLeg(index: number, change: (leg: LegSpec) => LegSpec): Edit {
  return (s) =>
    index < s.legs.length ? { ...s, legs: s.legs.map((leg, i) => (i === index ? change(leg) : leg)) } : s;
}

export function setLegMember<K extends keyof LegSpec>(index: number, key: K, value: LegSpec[K]): Edit {
  return editLeg(index, (leg) => ({ ...leg, [key]: value }));
}

/** Sets the sizing's value, keeping its mode. */
export function setSizingValue(value: number): Edit {
  return (s) => ({ ...s, sizing: { ...s.sizing, value } });
}

/** Sets the strike's value of leg `index`, keeping its mode. */
export function setStrikeValue(index: number, value: number): Edit {
  return editLeg(index, (leg) => ({ ...leg, strike: { ...leg.strike, value } }));
}

/** Switches the entry frequency to `mode` with its starting value. */
export function setFrequencyMode(mode: EntryFrequency["mode"]): Edit {
  return (s) => ({ ...s, entry: { ...s.entry, frequency: frequencyFor(mode, s.entry.frequency) } });
}

/** Switches leg `index` to a strike by delta or by offset, at the mode's starting value. */
export function setStrikeMode(index: number, mode: "delta" | "offset_pct"): Edit {
  return editLeg(index, (leg) => ({ ...leg, strike: strikeFor(mode) }));
}

/** Switches leg `index` to the absolute strike `value`. */
export function setAbsoluteStrike(index: number, value: number): Edit {
  return editLeg(index, (leg) => ({ ...leg, strike: { mode: "absolute", value } }));
}

/** Sets the count of an "every N days" frequency; any other frequency is left alone. */
export function setFrequencyDays(value: number): Edit {
  return (s) =>
    s.entry.frequency.mode === "every_n_days"
      ? { ...s, entry: { ...s.entry, frequency: { ...s.entry.frequency, value } } }
      : s;
}

export const addLeg: Edit = (s) => ({ ...s, legs: [...s.legs, newLeg()] });

export function removeLeg(index: number): Edit {
  return (s) => ({ ...s, legs: s.legs.filter((_, i) => i !== index) });
}
