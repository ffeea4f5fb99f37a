// The five views of a backtest result, each worked out on first use and then kept for as
// long as the result is shown, so switching views never recomputes a series.

import type { BacktestResult } from "../types";
import { drawdownChart, drawdownSeries, equityChart, equitySeries, type CurveChart } from "./curves";
import { distribution, type Distribution } from "./distribution";
import { exitGroups, type ExitGroup } from "./exit_reasons";
import { monthlyReturns, type MonthsRow } from "./monthly";

export type View = "equity" | "drawdown" | "monthly" | "distribution" | "exits";

/** The views in the order of the view select, with the title each gives its block. */
export const VIEWS: readonly (readonly [View, string])[] = [
  ["equity", "Equity curve"],
  ["drawdown", "Drawdown"],
  ["monthly", "Monthly returns"],
  ["distribution", "P&L distribution"],
  ["exits", "Exit reasons"],
];

export function viewTitle(view: View): string {
  return VIEWS.find(([v]) => v === view)![1];
}

export interface ResultCharts {
  equity(): CurveChart | null;
  drawdown(): CurveChart | null;
  monthly(): MonthsRow[] | null;
  distribution(): Distribution | null;
  exits(): ExitGroup[];
}

function once<T>(make: () => T): () => T {
  let made = false;
  let value: T;
  return () => {
    if (!made) {
      value = make();
      made = true;
    }
    return value;
  };
}

export function resultCharts(result: BacktestResult): ResultCharts {
  const curve = result.equity_curve;
  return {
    equity: once(() => equityChart(equitySeries(curve))),
    drawdown: once(() => drawdownChart(drawdownSeries(curve))),
    monthly: once(() => monthlyReturns(curve)),
    distribution: once(() => distribution(result.trades.map((t) => t.pnl))),
    exits: once(() => exitGroups(result.trades)),
  };
}
