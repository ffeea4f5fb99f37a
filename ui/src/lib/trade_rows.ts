// The rows of the trades table, as texts.

import type { Trade } from "./types";
import { exitReasonText, formatCents, formatCount, formatHhMm, formatHhMmSs, isoDate } from "./format";

/** The table lists this many trades until the user asks for all. */
export const FIRST_TRADES = 300;

export interface TradeRow {
  rank: number;
  entry: string;
  exit: string;
  reason: string;
  credit: string;
  margin: string;
  pnl: string;
  profit: boolean;
}

export function tradeRow(t: Trade, position: number): TradeRow {
  return {
    rank: position + 1,
    entry: entryText(t),
    exit: exitText(t),
    reason: exitReasonText(t.reason),
    credit: formatCents(-t.entry_value),
    margin: formatCents(t.margin),
    pnl: formatCents(t.pnl),
    profit: t.pnl >= 0,
  };
}

function entryText(t: Trade): string {
  return `${isoDate(t.entry_time.date)} ${formatHhMm(t.entry_time.minute_et)}`;
}

function exitText(t: Trade): string {
  const exitDay = t.exit_time.date === t.entry_time.date ? "" : `${isoDate(t.exit_time.date)} `;
  return exitDay + formatHhMmSs(t.exit_time.minute_et, t.exit_second);
}

/** The texts, column by column from "#" to "P&L", among which each column's widest and
 *  its longest word are found, of the first `listed` trades: a table that renders only
 *  the rows in view gives a hidden row these lines, so that its columns are laid out as
 *  wide as with every row in it. The cells are in the monospaced data font, so a text's
 *  width goes with its length: every date and time of a column has one length but for
 *  the exit's date, an amount's text grows with its size on each side of zero (so the
 *  largest or the smallest amount is the longest), and a reason is one of a few texts.
 *  One pass over the trades, with a handful of texts made. */
export function widestTexts(trades: readonly Trade[], listed: number): string[][] {
  if (listed <= 0) return [];
  const amounts = [(t: Trade) => -t.entry_value, (t: Trade) => t.margin, (t: Trade) => t.pnl];
  const low = amounts.map(() => Infinity);
  const high = amounts.map(() => -Infinity);
  let overnight: Trade | undefined;
  const reasons = new Set<Trade["reason"]>();
  for (let i = 0; i < listed; i++) {
    const t = trades[i];
    amounts.forEach((amount, a) => {
      const v = amount(t);
      if (v < low[a]) low[a] = v;
      if (v > high[a]) high[a] = v;
    });
    if (overnight === undefined && t.exit_time.date !== t.entry_time.date) overnight = t;
    reasons.add(t.reason);
  }
  return [
    [String(listed)],
    [entryText(trades[0])],
    [exitText(overnight ?? trades[0])],
    [...reasons].map(exitReasonText),
    ...amounts.map((_, a) => [formatCents(low[a]), formatCents(high[a])]),
  ];
}

/** "Trades (1,234)". */
export function tradesTitle(count: number): string {
  return `Trades (${formatCount(count)})`;
}

/** "Show all 1,234 trades". */
export function showAllText(count: number): string {
  return `Show all ${formatCount(count)} trades`;
}

/** The note under the table, or null when no entry was skipped. */
export function skippedNote(skipped: number): string | null {
  if (skipped <= 0) return null;
  return `${skipped} entr${skipped === 1 ? "y was" : "ies were"} skipped because the account could not carry the position when the rules called for it.`;
}
