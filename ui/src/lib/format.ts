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

// The units of the short money format, largest first, with the most decimals each shows
// before a label moves to the next smaller unit: "$2.25m", "$100.5k", then whole dollars.
const SHORT_UNITS = [
  { size: 1_000_000, suffix: "m", least: 1, most: 2 },
  { size: 1_000, suffix: "k", least: 0, most: 1 },
] as const;

/** The short money format of chart labels: "-$1k", "$1.5m", "$12". A `step` (the distance
 *  between neighbouring axis labels) adds the decimals that keep neighbours apart, so
 *  ticks 451 dollars apart read "$99.1k", "$99.5k", never "$99k", "$100k", "$100k". Ticks
 *  closer than a unit's decimals can tell apart (a nearly flat curve) read in grouped
 *  dollars, "$100,000.2", rather than in ever longer thousands. */
export function formatShortMoney(amount: number, step = 0): string {
  const a = Math.abs(amount);
  let body: string | undefined;
  for (const unit of SHORT_UNITS) {
    if (a < unit.size) continue;
    const digits = decimalsForStep(step / unit.size, unit.least);
    if (digits <= unit.most) body = `${(a / unit.size).toFixed(digits)}${unit.suffix}`;
    break;
  }
  body ??= a >= 1_000 ? groupedDollars(a, decimalsForStep(step, 0)) : a.toFixed(decimalsForStep(step, 0));
  return amount < 0 && /[1-9]/.test(body) ? `-$${body}` : `$${body}`;
}

function groupedDollars(a: number, digits: number): string {
  return new Intl.NumberFormat(LOCALE, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(a);
}
