import { describe, expect, it } from "vitest";
import { stats } from "../../test/fixtures";
import { statTiles, winRateText, type Tile } from "./stats_text";

const tile = (tiles: Tile[], label: string) => tiles.find((t) => t.label === label)!;
const row = (t: Tile) => [t.value, t.sub, t.tone];

describe("the statistic tiles", () => {
  it("read a winning run", () => {
    const tiles = statTiles(
      stats({
        trades: 20,
        wins: 14,
        losses: 6,
        win_rate: 70,
        total_pnl: 1794.2,
        final_equity: 101_794.2,
        avg_win: 210.5,
        avg_loss: 192.3,
        profit_factor: 2.5537,
        max_drawdown: 917.4,
        max_drawdown_pct: 0.91,
        cagr: 25.456,
        max_margin_used: 4760,
        max_margin_pct: 4.76,
      }),
    );
    expect(tiles.map((t) => t.label)).toEqual([
      "Total P&L",
      "CAGR",
      "Max drawdown",
      "Win rate",
      "Profit factor",
      "Avg win",
      "Avg loss",
      "Peak margin",
    ]);
    expect(tiles.map(row)).toEqual([
      ["$1,794.20", "1.79%", "pos"],
      ["25.46%", "", null],
      ["-$917.40", "-0.91%", "neg"],
      ["70.0%", "14 of 20", null],
      ["2.55", "", null],
      ["$210.50", "", "pos"],
      ["-$192.30", "", "neg"],
      ["$4,760.00", "4.8% of account", null],
    ]);
  });

  it("read a run without trades: no rate, no averages, nothing to divide", () => {
    const tiles = statTiles(stats());
    expect(row(tile(tiles, "Win rate"))).toEqual(["—", "0 of 0", null]);
    expect(row(tile(tiles, "Profit factor"))).toEqual(["—", "", null]);
    expect(row(tile(tiles, "Avg win"))).toEqual(["—", "", null]);
    expect(row(tile(tiles, "Avg loss"))).toEqual(["—", "", null]);
    expect(row(tile(tiles, "Max drawdown"))).toEqual(["$0.00", "0.00%", null]);
    expect(row(tile(tiles, "Total P&L"))).toEqual(["$0.00", "0.00%", "pos"]);
  });

  it("never read a negative zero, whatever rounds to it", () => {
    const tiles = statTiles(
      stats({ total_pnl: -0.001, final_equity: 99_999.999, cagr: -0.0001, max_drawdown: 0.001, max_drawdown_pct: 0.000001 }),
    );
    expect(row(tile(tiles, "Total P&L"))).toEqual(["$0.00", "0.00%", "neg"]);
    expect(row(tile(tiles, "CAGR"))).toEqual(["0.00%", "", null]);
    expect(row(tile(tiles, "Max drawdown"))).toEqual(["$0.00", "0.00%", "neg"]);
    expect(tiles.map(row).flat().filter((t) => typeof t === "string" && /^-[$0.,%]*$/.test(t))).toEqual([]);
  });

  it("count a break-even trade in neither the rate nor the line under it", () => {
    const s = stats({ trades: 4, wins: 2, losses: 1, win_rate: 66.6667, profit_factor: 3 });
    expect(row(tile(statTiles(s), "Win rate"))).toEqual(["66.7%", "2 of 3", null]);
    const evenOnly = stats({ trades: 2, wins: 0, losses: 0, win_rate: 0 });
    expect(row(tile(statTiles(evenOnly), "Win rate"))).toEqual(["—", "0 of 0", null]);
  });

  it("say no losses under a missing profit factor only when there were wins", () => {
    const s = stats({ trades: 3, wins: 3, win_rate: 100, total_pnl: 300, final_equity: 100_300, avg_win: 100 });
    expect(row(tile(statTiles(s), "Profit factor"))).toEqual(["—", "no losses", null]);
  });

  it("give a lost account no percentage of a base it no longer has", () => {
    const s = stats({ total_pnl: -1000, final_equity: -1000 });
    expect(row(tile(statTiles(s), "Total P&L"))).toEqual(["-$1,000.00", "", "neg"]);
  });

  it.each([
    [{ wins: 0, losses: 0, win_rate: 0 }, 0, "—"],
    [{ wins: 1, losses: 2, win_rate: 33.333 }, 0, "33%"],
    [{ wins: 0, losses: 2, win_rate: 0 }, 1, "0.0%"],
  ])("give the win rate of %j with %d decimals as %s", (s, digits, text) => {
    expect(winRateText(s, digits)).toBe(text);
  });
});
