// The texts of a backtest's statistics: the eight tiles of the Backtests screen, and the
// win rate that the sweep views show too.

import type { BacktestStats } from "./types";
import { formatCents } from "./format";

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
  return stats.wins + stats.losses === 0 ? MISSING : `${stats.win_rate.toFixed(digits)}%`;
}

export function statTiles(s: BacktestStats): Tile[] {
  const base = s.final_equity - s.total_pnl;
  return [
    {
      label: "Total P&L",
      value: formatCents(s.total_pnl),
      sub: base > 0 ? `${((s.total_pnl / base) * 100).toFixed(2)}%` : "",
      tone: s.total_pnl >= 0 ? "pos" : "neg",
    },
    { label: "CAGR", value: `${s.cagr.toFixed(2)}%`, sub: "", tone: null },
    {
      label: "Max drawdown",
      value: formatCents(s.max_drawdown > 0 ? -s.max_drawdown : 0),
      sub: s.max_drawdown_pct > 0 ? `-${s.max_drawdown_pct.toFixed(2)}%` : "0.00%",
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
      value: s.profit_factor === null ? MISSING : s.profit_factor.toFixed(2),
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
      sub: `${s.max_margin_pct.toFixed(1)}% of account`,
      tone: null,
    },
  ];
}
