// The typed-text rule of the number fields: a field keeps the text the user typed apart
// from the value it edits, so a half-typed number ("1.", "-", "0.0") is never overwritten
// by the value it already reads as.

/** The engine's whole-number types that a field edits, with the values each holds. Every
 *  whole number the page sends (a leg's quantity and DTE, the entry's DTE, days between and
 *  max open, the exit's DTE and days, the contracts, Max DTE, the counts of a sweep) is an
 *  unsigned 32-bit integer; a command whose argument holds a number outside its type is
 *  refused as a whole. */
export const WHOLE_TYPES = {
  u32: { min: 0, max: 4_294_967_295 },
} as const;

export type WholeType = keyof typeof WHOLE_TYPES;

/** Whether `n` is a value of the whole-number type `type`. */
export function holds(type: WholeType, n: number): boolean {
  const { min, max } = WHOLE_TYPES[type];
  return Number.isInteger(n) && n >= min && n <= max;
}

export interface NumberRule {
  /** Whole numbers of this type: typed text is rounded to the nearest integer, and a
   *  number the type does not hold is not sent. */
  integer?: WholeType;
  min?: number;
  /** Numbers above this only. A number at or below it is still sent as typed, unlike one
   *  below `min`, so the record holds what the field shows and a run can be refused for it
   *  (strategy_checks.ts); the field marks it. */
  above?: number;
  /** Blank text means "no value" (null) rather than "leave the value alone". */
  optional?: boolean;
}

/** Whether a value sent under `rule` breaks its `above`: a number not above it. */
export function breaksAbove(value: number | null, rule: NumberRule): boolean {
  return value !== null && rule.above !== undefined && !(value > rule.above);
}

function reading(text: string): number | null | undefined {
  const t = text.trim();
  if (t === "") return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : undefined;
}

/** What a change of the text sends: a number (rounded to the nearest integer with
 *  `integer`, raised to `min`), null for blank text in an optional field, or undefined
 *  when nothing is sent and the value stays as it was: text that reads as no number, or
 *  as one past what the whole-number type holds. */
export function typedValue(text: string, rule: NumberRule): number | null | undefined {
  const n = reading(text);
  if (n === null) return rule.optional ? null : undefined;
  if (n === undefined) return undefined;
  let v = rule.integer ? Math.round(n) : n;
  if (rule.min !== undefined && v < rule.min) v = rule.min;
  return rule.integer && !holds(rule.integer, v) ? undefined : v;
}

/** The text a field shows for a value: its shortest decimal text, empty for none. */
export function valueText(value: number | null): string {
  return value === null ? "" : String(value);
}

/** The text to show once the value has become `value`: the typed text when it already
 *  reads as that value (blank reading as null), otherwise the value's own text. */
export function textAfterValueChange(text: string, value: number | null): string {
  return reading(text) === value ? text : valueText(value);
}

/** What changed since the field last showed its value: the value itself, and whether what
 *  the field edits was replaced from outside it (a new or opened strategy, a default that
 *  arrived late). */
export interface FieldChange {
  valueChanged: boolean;
  outside: boolean;
}

/** The text to show after a change. A replacement from outside shows the value, so a field
 *  never goes on showing text its record does not hold ("abc", or a 0 that was raised to
 *  1); otherwise the text stays as typed unless the value became a number the text does not
 *  read as. Either way a text that already reads as the value ("1." for 1) is left as
 *  typed. */
export function textAfterChange(text: string, value: number | null, change: FieldChange): string {
  return change.outside || change.valueChanged ? textAfterValueChange(text, value) : text;
}

/** Whether the field's text is not what the value is taken from: text that does not read
 *  as a number (blank, in a field that must hold one), or whose number, rounded for a whole
 *  number, is not what it sends: one below the minimum (it sends the minimum in its place),
 *  or one past what the whole-number type holds (it sends nothing); or a number that is not
 *  above the rule's `above` (it is sent, and refused by the run). */
export function textIsInvalid(text: string, rule: NumberRule): boolean {
  const n = reading(text);
  if (n === undefined) return true;
  if (n === null) return !rule.optional;
  const sent = typedValue(text, rule);
  return sent !== (rule.integer ? Math.round(n) : n) || breaksAbove(sent, rule);
}
