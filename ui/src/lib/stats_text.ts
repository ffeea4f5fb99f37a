// The texts of a backtest's statistics: the eight tiles of the Backtests screen, and the
// win rate that the sweep views show too. No text reads a negative zero: an amount or a
// percentage that rounds to zero is written without a sign.

import type { BacktestStats } from "./types";
import { formatCents, formatFixedUnsigned } from "./format";

export type StatTone = "pos" | "neg" | null;

export interface Tile {
  label: string;
  value: string;
  /** The line under the value; empty when the tile has none. */
  sub: string;
  tone: StatTone;
}

export const MISSING = "—";

/** The win rate with `digits` decimals and "%", or "—" when no trade was decided (a
 *  break-even trade is neither a win nor a loss, so a run without a win or a loss has no
 *  rate, rather than a rate of 0). */
export function winRateText(stats: Pick<BacktestStats, "wins" | "losses" | "win_rate">, digits: number): string {
  return stats.wins + stats.losses === 0 ? MISSING : `${formatFixedUnsigned(stats.win_rate, digits)}%`;
}

export function statTiles(s: BacktestStats): Tile[] {
  const base = s.final_equity - s.total_pnl;
  return [
    {
      label: "Total P&L",
      value: formatCents(s.total_pnl),
      sub: base > 0 ? `${formatFixedUnsigned((s.total_pnl / base) * 100, 2)}%` : "",
      tone: s.total_pnl >= 0 ? "pos" : "neg",
    },
    { label: "CAGR", value: `${formatFixedUnsigned(s.cagr, 2)}%`, sub: "", tone: null },
    {
      label: "Max drawdown",
      value: formatCents(s.max_drawdown > 0 ? -s.max_drawdown : 0),
      // A fall too small to show reads "0.00%", not "-0.00%".
      sub: s.max_drawdown_pct > 0 ? `${formatFixedUnsigned(-s.max_drawdown_pct, 2)}%` : "0.00%",
      tone: s.max_drawdown > 0 ? "neg" : null,
    },
    {
      label: "Win rate",
      value: winRateText(s, 1),
      sub: `${s.wins} of ${s.wins + s.losses}`,
      tone: null,
    },
    {
      label: "Profit factor",
      value: s.profit_factor === null ? MISSING : formatFixedUnsigned(s.profit_factor, 2),
      sub: s.profit_factor === null && s.wins > 0 ? "no losses" : "",
      tone: null,
    },
    {
      label: "Avg win",
      value: s.wins > 0 ? formatCents(s.avg_win) : MISSING,
      sub: "",
      tone: s.wins > 0 ? "pos" : null,
    },
    {
      label: "Avg loss",
      value: s.losses > 0 ? formatCents(-s.avg_loss) : MISSING,
      sub: "",
      tone: s.losses > 0 ? "neg" : null,
    },
    {
      label: "Peak margin",
      value: formatCents(s.max_margin_used),
      sub: `${formatFixedUnsigned(s.max_margin_pct, 1)}% of account`,
      tone: null,
    },
  ];
}
