// The text formats every screen uses. Every number text is US English whatever the
// machine's locale: the interface is English throughout, and a grouping of "12.000" (the
// German locale's) would read as twelve.

import type { EntryFrequency, ExitReason, Sizing } from "./types";

const LOCALE = "en-US";
const DAY_MS = 86_400_000;

/** A US English number format, made when first used: the first one a page makes loads
 *  the browser's locale data, which the shell's first frame (the top bar and its tabs)
 *  need not wait for. */
function numberFormat(options: Intl.NumberFormatOptions): () => Intl.NumberFormat {
  let format: Intl.NumberFormat | undefined;
  return () => (format ??= new Intl.NumberFormat(LOCALE, options));
}

const counts = numberFormat({ maximumFractionDigits: 20 });
const cents = numberFormat({
  style: "currency",
  currency: "USD",
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});
const dollars = numberFormat({
  style: "currency",
  currency: "USD",
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
});

/** A number with US English thousands grouping: 12000 gives "12,000". */
export function formatCount(n: number): string {
  return counts().format(n);
}

/** A number with exactly `digits` decimals and no grouping, whatever the locale. */
export function formatFixed(n: number, digits: number): string {
  return n.toFixed(digits);
}

/** The UTC date of a day number as YYYY-MM-DD: 0 gives "1970-01-01". */
export function isoDate(day: number): string {
  return new Date(day * DAY_MS).toISOString().slice(0, 10);
}

/** The day number of a date written YYYY-MM-DD; the parts are read as numbers and nothing
 *  is validated. */
export function dayNumber(date: string): number {
  const [y, m, d] = date.split("-").map(Number);
  return Math.round(Date.UTC(y, m - 1, d) / DAY_MS);
}

const BYTE_UNITS = ["B", "KB", "MB", "GB", "TB"] as const;

/** 512 gives "512 B", 1536 "1.5 KB", 12288 "12 KB", 1024 to the fifth power "1024 TB". */
export function formatBytes(bytes: number): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < BYTE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = value < 10 && unit > 0 ? 1 : 0;
  return `${value.toFixed(digits)} ${BYTE_UNITS[unit]}`;
}

/** An amount of memory in decimal units (1 GB is 10^9 bytes), rounded up or down, so that
 *  a need rounded up and what is free rounded down never read alike when the need is the
 *  larger: whole MB below 1 GB, one decimal below 10 GB, whole GB from there ("950 MB",
 *  "1.5 GB", "14 GB"). The unit is chosen after rounding, so 999.6 MB up reads "1.0 GB". */
export function formatMemory(bytes: number, round: "up" | "down"): string {
  const to = round === "up" ? Math.ceil : Math.floor;
  const mb = to(bytes / 1e6);
  if (mb < 1000) return `${mb} MB`;
  const tenths = to(bytes / 1e8);
  if (tenths < 100) return `${(tenths / 10).toFixed(1)} GB`;
  return `${to(bytes / 1e9)} GB`;
}

function pad2(n: number): string {
  return String(n).padStart(2, "0");
}

/** Minute of the day as HH:MM: 570 gives "09:30". */
export function formatHhMm(minute: number): string {
  return `${pad2(Math.floor(minute / 60))}:${pad2(minute % 60)}`;
}

/** Minute of the day and second as HH:MM:SS. */
export function formatHhMmSs(minute: number, second: number): string {
  return `${formatHhMm(minute)}:${pad2(second)}`;
}

/** Dollars with cents: "$1,234.50", "-$20.00". An amount that rounds to zero reads
 *  "$0.00", never "-$0.00". */
export function formatCents(amount: number): string {
  const text = cents().format(amount);
  return text === "-$0.00" ? "$0.00" : text;
}

/** Whole dollars, rounded half away from zero: 1234.5 gives "$1,235". */
export function formatDollars(amount: number): string {
  return dollars().format(amount);
}

/** "5% of capital", "1 contract", "3 contracts". */
export function sizingText(sizing: Sizing): string {
  if (sizing.mode === "percent_of_capital") return `${sizing.value}% of capital`;
  return `${sizing.value} contract${sizing.value === 1 ? "" : "s"}`;
}

/** "daily", "every 3 days", "on exit". */
export function frequencyText(frequency: EntryFrequency): string {
  switch (frequency.mode) {
    case "daily":
      return "daily";
    case "every_n_days":
      return `every ${frequency.value} days`;
    case "on_exit":
      return "on exit";
  }
}

const EXIT_REASONS: Readonly<Record<ExitReason, string>> = {
  profit_target: "profit target",
  stop_loss: "stop loss",
  time_of_day: "time exit",
  dte: "DTE exit",
  max_days: "max days",
  expiry: "expiry",
  end_of_data: "end of data",
};

export function exitReasonText(reason: ExitReason): string {
  return EXIT_REASONS[reason];
}

/** `n` with exactly `digits` decimals, never "-0.0": a value that rounds to zero reads
 *  without a sign. */
export function formatFixedUnsigned(n: number, digits: number): string {
  const text = n.toFixed(digits);
  return /^-[0.]*$/.test(text) ? text.slice(1) : text;
}

/** The decimals an axis needs so that labels one `step` apart read differently, and at
 *  least `least`: a step of 0.45 needs 1, of 0.025 needs 2, of 5 needs none. */
export function decimalsForStep(step: number, least: number): number {
  if (!(step > 0) || !Number.isFinite(step)) return least;
  return Math.min(20, Math.max(least, Math.ceil(-Math.log10(step) - 1e-9)));
}

// The units of the short money format, largest first, with the fewest and the most
// decimals each shows: "$2.25m", "$100.5k", then dollars. A label that needs more decimals
// than its unit shows is written in grouped dollars instead.
const SHORT_UNITS = [
  { size: 1_000_000, places: 6, suffix: "m", least: 1, most: 2 },
  { size: 1_000, places: 3, suffix: "k", least: 0, most: 1 },
  { size: 1, places: 0, suffix: "", least: 0, most: 20 },
] as const;

/** The coarsest decimal place a short money label is asked for (a million): each unit then
 *  shows its fewest decimals ("$1.5m", "$12k", "$12"). */
export const SHORT_MONEY_COARSEST = -6;

/** The short money format of chart labels: "-$1k", "$1.5m", "$12". `decimals` is the
 *  decimal place of dollars the label must show (2 for cents, -2 for hundreds; an axis
 *  takes it from the distance between its ticks, decimalsForStep), so ticks 451 dollars
 *  apart read "$99.1k", "$99.5k", never "$99k", "$100k", "$100k". Ticks closer than a
 *  unit's decimals tell apart (a nearly flat curve) read in grouped dollars, "$100,000.2",
 *  rather than in ever longer thousands. The unit is chosen after rounding: an amount that
 *  rounds to 1000 of a unit is written in the next larger one ("$1.0m", never "$1000k"). */
export function formatShortMoney(amount: number, decimals: number = SHORT_MONEY_COARSEST): string {
  return shortMoneyIn(amount, shortUnit(Math.abs(amount), decimals), decimals);
}

/** The labels of an axis's ticks (low to high) in the short money format, all in one
 *  format: the unit its largest amount takes, or grouped dollars for every tick when that
 *  unit cannot show the decimal place. The place starts at `decimals` and grows as in
 *  distinctLabels, so ticks around a million read "$999,100 … $1,000,438", never "$999.1k
 *  … $999,987 $1,000,438". */
export function shortMoneyAxis(ticks: readonly number[], decimals: number): string[] {
  let largest = 0;
  for (const t of ticks) largest = Math.max(largest, Math.abs(t));
  return distinctLabels(ticks, (t, d) => shortMoneyIn(t, shortUnit(largest, d), d), decimals);
}

/** The unit (a position in SHORT_UNITS) the amount `a` (0 or more) is written in to the
 *  decimal place `decimals`, or undefined for grouped dollars. */
function shortUnit(a: number, decimals: number): number | undefined {
  let unit = SHORT_UNITS.findIndex((u) => a >= u.size);
  if (unit === -1) unit = SHORT_UNITS.length - 1;
  const body = unitText(a, unit, decimals);
  if (body === undefined) return undefined;
  if (unit === 0 || Number.parseFloat(body) < 1000) return unit;
  return unitText(a, unit - 1, decimals) === undefined ? undefined : unit - 1;
}

/** `amount` in the short money format, in the unit at `unit` (grouped dollars for none). */
function shortMoneyIn(amount: number, unit: number | undefined, decimals: number): string {
  const a = Math.abs(amount);
  const body = unit === undefined ? groupedDollars(a, Math.min(20, Math.max(0, decimals))) : unitText(a, unit, decimals)!;
  return amount < 0 && /[1-9]/.test(body) ? `-$${body}` : `$${body}`;
}

/** `a` in the unit at `unit` to the decimal place `decimals` of dollars (and at least the
 *  unit's fewest decimals), or undefined when that takes more decimals than the unit shows. */
function unitText(a: number, unit: number, decimals: number): string | undefined {
  const u = SHORT_UNITS[unit];
  const digits = Math.max(u.least, decimals + u.places);
  if (digits > u.most) return undefined;
  return `${(a / u.size).toFixed(digits)}${u.suffix}`;
}

const groupedFormats = new Map<number, Intl.NumberFormat>();

function groupedDollars(a: number, digits: number): string {
  let format = groupedFormats.get(digits);
  if (format === undefined) {
    format = new Intl.NumberFormat(LOCALE, { minimumFractionDigits: digits, maximumFractionDigits: digits });
    groupedFormats.set(digits, format);
  }
  return format.format(a);
}

/** The labels of an axis's ticks (low to high), each made by `label` to a decimal place,
 *  from `decimals` on, one more at a time until no two neighbouring ticks of different
 *  values read the same ("$100.0k $100.0k" becomes "$99,950 $100,050"). */
export function distinctLabels(
  ticks: readonly number[],
  label: (tick: number, decimals: number) => string,
  decimals: number,
): string[] {
  for (let d = decimals; ; d++) {
    const labels = ticks.map((t) => label(t, d));
    const apart = labels.every((l, i) => i === 0 || l !== labels[i - 1] || ticks[i] === ticks[i - 1]);
    // Ticks of different values part within 20 decimals of their distance; the bound only
    // guards against a tick that is not a finite number.
    if (apart || d >= decimals + 40) return labels;
  }
}
