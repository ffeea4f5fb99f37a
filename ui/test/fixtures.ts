// Values the tests build results and strategies from, in the back end's member order.

import type { BacktestStats, EquityPoint, StrategySpec, Trade } from "../src/lib/types";

/** The engine's demonstration strategy as default_strategy answers it with no chain loaded. */
export function demoStrategy(): StrategySpec {
  const leg = (option_type: "put" | "call", side: "short" | "long", strike: StrategySpec["legs"][number]["strike"]) => ({
    option_type,
    side,
    quantity: 1,
    strike,
    dte_override: null,
  });
  return {
    name: "0DTE iron condor",
    underlying: "SYNTH",
    legs: [
      leg("put", "short", { mode: "delta", value: 0.16 }),
      leg("put", "long", { mode: "offset_pct", value: -2 }),
      leg("call", "short", { mode: "delta", value: 0.16 }),
      leg("call", "long", { mode: "offset_pct", value: 2 }),
    ],
    entry: { dte: 0, time_et: "09:35", frequency: { mode: "daily" }, max_concurrent: 1 },
    exit: { profit_target_pct: 50, stop_loss_pct: 200, time_et: "15:45", at_dte: null, max_days_in_trade: null },
    sizing: { mode: "contracts", value: 1 },
    config: {
      starting_capital: 100000,
      commission_per_contract: 0.65,
      slippage: 0.5,
      contract_multiplier: 100,
      margin_model: "index",
      settlement: "pm",
    },
  };
}

/** An equity curve of the given values, one point a day from `firstDay` (20000 is
 *  2024-10-04). */
export function curve(values: readonly number[], firstDay = 20000): EquityPoint[] {
  return values.map((equity, i) => ({ time: { date: firstDay + i, minute_et: 570 }, equity }));
}

/** A curve of the given values on the given days. */
export function curveOnDays(points: readonly (readonly [number, number])[]): EquityPoint[] {
  return points.map(([date, equity]) => ({ time: { date, minute_et: 570 }, equity }));
}

export function trade(change: Partial<Trade> = {}): Trade {
  return {
    entry_time: { date: 20000, minute_et: 575 },
    exit_time: { date: 20000, minute_et: 612 },
    exit_second: 37,
    reason: "stop_loss",
    entry_value: -240,
    exit_value: -720,
    commissions: 1.3,
    pnl: -481.3,
    margin: 4760,
    legs: [],
    ...change,
  };
}

export function stats(change: Partial<BacktestStats> = {}): BacktestStats {
  return {
    trades: 0,
    wins: 0,
    losses: 0,
    win_rate: 0,
    total_pnl: 0,
    final_equity: 100000,
    avg_win: 0,
    avg_loss: 0,
    profit_factor: null,
    max_drawdown: 0,
    max_drawdown_pct: 0,
    cagr: 0,
    max_margin_used: 0,
    max_margin_pct: 0,
    skipped_entries: 0,
    ...change,
  };
}
