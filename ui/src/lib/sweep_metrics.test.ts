import { describe, expect, it } from "vitest";
import { stats } from "../../test/fixtures";
import { colourOf, GOOD, mix, NEUTRAL } from "./colour_scale";
import { bestRun, legendOf, metricOf, metricText, metricView, METRICS, type MetricKey } from "./sweep_metrics";
import type { BacktestStats, SweepResult } from "./types";

const traded = stats({ trades: 10, wins: 6, losses: 4, win_rate: 60, total_pnl: -1234.5, cagr: -0.04, profit_factor: 0.8, max_drawdown_pct: 2.25, max_margin_used: 5000 });
const neverTraded = stats();
const allWon = stats({ trades: 3, wins: 3, win_rate: 100, total_pnl: 600, max_margin_used: 4000 });
const brokeEven = stats({ trades: 2, total_pnl: 0 });

function result(runs: BacktestStats[]): SweepResult {
  return { axis_labels: ["contracts"], axis_values: [runs.map((_, i) => String(i + 1))], runs: runs.map((s, i) => ({ indices: [i], stats: s })) };
}

describe("the sweep metrics", () => {
  it("are listed in the select's order, and an unknown choice is the first", () => {
    expect(METRICS.map((m) => m.label)).toEqual(["Total P&L", "CAGR", "Return on margin", "Profit factor", "Win rate", "Max drawdown"]);
    expect(metricOf("nonsense").key).toBe("total_pnl");
  });

  it.each<[MetricKey, BacktestStats, string]>([
    ["total_pnl", traded, "-$1,235"],
    ["cagr", traded, "0.0%"], // never "-0.0%"
    ["return_on_margin", traded, "-25%"],
    ["return_on_margin", neverTraded, "—"], // no margin, no return on it
    ["profit_factor", traded, "0.80"],
    ["profit_factor", allWon, "no losses"],
    ["profit_factor", neverTraded, "—"],
    ["profit_factor", brokeEven, "—"],
    ["win_rate", traded, "60%"],
    ["win_rate", allWon, "100%"],
    ["win_rate", neverTraded, "—"], // no decided trade: no rate, not 0%
    ["win_rate", brokeEven, "—"],
    ["max_drawdown_pct", traded, "2.3%"],
  ])("%s of %j reads %s", (key, s, text) => {
    const m = metricOf(key);
    expect(metricText(m, m.read(s))).toBe(text);
  });

  it.each<[(number | null)[], boolean, number]>([
    [[], true, -1],
    [[null, null], true, -1],
    [[3, 5, 5, 1], true, 1], // a tie keeps the earlier run
    [[null, 2, null], true, 1],
    [[3, 5, 1, 1], false, 2],
    [[-0, 0], true, 0],
    [[9e9, Infinity, Infinity], true, 1],
  ])("the best of %j (higher better %s) is run %d", (values, higher, best) => expect(bestRun(values, higher)).toBe(best));

  it("never pick a run without a value, and rank no losses above every number", () => {
    expect(metricView(result([neverTraded, brokeEven]), metricOf("win_rate")).best).toBe(-1);
    expect(metricView(result([neverTraded, traded]), metricOf("win_rate")).best).toBe(1);
    const pf = metricView(result([traded, allWon, stats({ ...traded, profit_factor: 3 })]), metricOf("profit_factor"));
    expect(pf.best).toBe(1);
    // The run without losses stays out of the extent, and takes the full good colour.
    expect(pf.scale).toEqual({ midpoint: 1, extent: 2 });
    expect(colourOf(pf.values[1], pf.scale, true)).toBe(mix(GOOD, 1));
    // A run that never traded is neutral under the win rate, never the worst shade.
    const wr = metricView(result([neverTraded, traded, allWon]), metricOf("win_rate"));
    expect(wr.scale).toEqual({ midpoint: 60, extent: 40 });
    expect(colourOf(wr.values[0], wr.scale, true)).toBe(mix(NEUTRAL, 0));
  });

  it.each<[MetricKey, BacktestStats[], [string, string]]>([
    ["total_pnl", [stats({ total_pnl: -300 }), stats({ total_pnl: -100 })], ["-$300", "$300"]],
    ["win_rate", [traded, allWon], ["60%", "100%"]],
    ["max_drawdown_pct", [stats({ max_drawdown_pct: 1 }), stats({ max_drawdown_pct: 1 })], ["1.0%", "1.0%"]],
    ["profit_factor", [neverTraded], ["0.00", "0.00"]],
  ])("the legend of %s over %j runs from %j", (key, runs, ends) => {
    const view = metricView(result(runs), metricOf(key));
    const legend = legendOf(view.metric, view.scale);
    expect([legend.low, legend.high]).toEqual(ends);
  });
});
