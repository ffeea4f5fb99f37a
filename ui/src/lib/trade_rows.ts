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
  const exitDay = t.exit_time.date === t.entry_time.date ? "" : `${isoDate(t.exit_time.date)} `;
  return {
    rank: position + 1,
    entry: `${isoDate(t.entry_time.date)} ${formatHhMm(t.entry_time.minute_et)}`,
    exit: exitDay + formatHhMmSs(t.exit_time.minute_et, t.exit_second),
    reason: exitReasonText(t.reason),
    credit: formatCents(-t.entry_value),
    margin: formatCents(t.margin),
    pnl: formatCents(t.pnl),
    profit: t.pnl >= 0,
  };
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
