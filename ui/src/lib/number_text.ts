// The typed-text rule of the number fields: a field keeps the text the user typed apart
// from the value it edits, so a half-typed number ("1.", "-", "0.0") is never overwritten
// by the value it already reads as.

export interface NumberRule {
  integer?: boolean;
  min?: number;
  /** Blank text means "no value" (null) rather than "leave the value alone". */
  optional?: boolean;
}

function reading(text: string): number | null | undefined {
  const t = text.trim();
  if (t === "") return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : undefined;
}

/** What a change of the text sends: a number (rounded to the nearest integer with
 *  `integer`, raised to `min`), null for blank text in an optional field, or undefined
 *  when nothing is sent and the value stays as it was. */
export function typedValue(text: string, rule: NumberRule): number | null | undefined {
  const n = reading(text);
  if (n === null) return rule.optional ? null : undefined;
  if (n === undefined) return undefined;
  let v = rule.integer ? Math.round(n) : n;
  if (rule.min !== undefined && v < rule.min) v = rule.min;
  return v;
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
