// The texts of a sweep's runs: a row of the runs table and the detail of one run.

import { formatCount, formatDollars, formatFixedUnsigned } from "./format";
import { MISSING, winRateText } from "./stats_text";
import type { BacktestStats, SweepResult, SweepRun } from "./types";

/** The headings after the axis labels; each of these columns is right-aligned. */
export const STAT_HEADINGS = ["Trades", "Win rate", "Total P&L", "CAGR", "Max DD", "Peak margin", "Profit factor"] as const;

/** The statistic cell coloured by the run's profit or loss. */
export const PNL_COLUMN = STAT_HEADINGS.indexOf("Total P&L");

export interface RunRow {
  axes: string[];
  /** The statistic cells, in the order of STAT_HEADINGS. */
  stats: string[];
  /** Total P&L is 0 or more. */
  profit: boolean;
}

/** The text of a run's value on axis `i`, "—" when the result has none there. */
export function axisText(result: SweepResult, run: SweepRun, i: number): string {
  return result.axis_values[i]?.[run.indices[i]] ?? MISSING;
}

const pct = (v: number, digits: number) => `${formatFixedUnsigned(v, digits)}%`;

export function runRow(result: SweepResult, run: SweepRun): RunRow {
  const s = run.stats;
  return {
    axes: result.axis_labels.map((_, i) => axisText(result, run, i)),
    stats: [
      String(s.trades),
      winRateText(s, 0),
      formatDollars(s.total_pnl),
      pct(s.cagr, 1),
      pct(s.max_drawdown_pct, 1),
      formatDollars(s.max_margin_used),
      s.profit_factor === null ? MISSING : s.profit_factor.toFixed(2),
    ],
    profit: s.total_pnl >= 0,
  };
}

/** The detail's profit factor: "no trades" for a run that never traded, "no losses" for
 *  one that won without losing, "— PF" for one whose trades all broke even. */
function profitFactorText(s: BacktestStats): string {
  if (s.profit_factor !== null) return `${s.profit_factor.toFixed(2)} PF`;
  if (s.trades === 0) return "no trades";
  return s.wins > 0 ? "no losses" : `${MISSING} PF`;
}

export interface RunDetail {
  /** Each axis label with the run's value, or "base strategy" without axes. */
  head: string;
  line: string;
}

export function runDetail(result: SweepResult, run: SweepRun): RunDetail {
  const s = run.stats;
  const head = result.axis_labels.map((label, i) => `${label} ${axisText(result, run, i)}`).join(" · ");
  return {
    head: head === "" ? "base strategy" : head,
    line:
      `${s.trades} trades · ${winRateText(s, 0)} wins · ${formatDollars(s.total_pnl)} P&L · ` +
      `${pct(s.cagr, 1)} CAGR · ${pct(s.max_drawdown_pct, 1)} max DD · ${profitFactorText(s)}`,
  };
}

/** "12 runs", "10,000 runs". */
export function runsCountText(count: number): string {
  return `${formatCount(count)} runs`;
}
