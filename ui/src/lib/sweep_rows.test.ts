import { describe, expect, it } from "vitest";
import { stats } from "../../test/fixtures";
import { runDetail, runRow, runsCountText } from "./sweep_rows";
import type { BacktestStats, SweepResult } from "./types";

const won = stats({ trades: 12, wins: 7, losses: 4, win_rate: 63.636, total_pnl: 1794.5, cagr: 25.46, max_drawdown_pct: 0.917, max_margin_used: 4760, profit_factor: 2.5537 });

function result(s: BacktestStats, labels = ["profit target %", "stop loss %"]): SweepResult {
  return { axis_labels: labels, axis_values: labels.map(() => ["25", "off"]), runs: [{ indices: labels.map(() => 1), stats: s }] };
}

describe("a sweep run's texts", () => {
  it("fill a table row", () => {
    const r = result(won);
    expect(runRow(r, r.runs[0])).toEqual({
      axes: ["off", "off"],
      stats: ["12", "64%", "$1,795", "25.5%", "0.9%", "$4,760", "2.55"],
      profit: true,
    });
    const lost = result(stats({ trades: 3, losses: 2, total_pnl: -400.4, cagr: -0.01 }));
    expect(runRow(lost, lost.runs[0])).toEqual({
      axes: ["off", "off"],
      stats: ["3", "0%", "-$400", "0.0%", "0.0%", "$0", "—"],
      profit: false,
    });
  });

  it("show a missing axis value as missing", () => {
    const r: SweepResult = { axis_labels: ["a"], axis_values: [["1"]], runs: [{ indices: [4], stats: won }] };
    expect(runRow(r, r.runs[0]).axes).toEqual(["—"]);
  });

  it.each<[string, BacktestStats, string[], string]>([
    ["a run", won, ["profit target %", "stop loss %"], "12 trades · 64% wins · $1,795 P&L · 25.5% CAGR · 0.9% max DD · 2.55 PF"],
    ["a run that never traded", stats(), ["contracts"], "0 trades · — wins · $0 P&L · 0.0% CAGR · 0.0% max DD · no trades"],
    ["a run without losses", stats({ trades: 2, wins: 2, win_rate: 100, total_pnl: 80 }), [], "2 trades · 100% wins · $80 P&L · 0.0% CAGR · 0.0% max DD · no losses"],
    ["a run that broke even", stats({ trades: 2 }), [], "2 trades · — wins · $0 P&L · 0.0% CAGR · 0.0% max DD · — PF"],
  ])("detail %s", (_, s, labels, line) => {
    const r = result(s, labels);
    const detail = runDetail(r, r.runs[0]);
    expect(detail.line).toBe(line);
    expect(detail.head).toBe(labels.length === 0 ? "base strategy" : labels.map((l) => `${l} off`).join(" · "));
  });

  it("count the runs", () => expect([runsCountText(12), runsCountText(10_000)]).toEqual(["12 runs", "10,000 runs"]));
});
