import { describe, expect, it } from "vitest";
import { trade } from "../../test/fixtures";
import { showAllText, skippedNote, tradeRow, tradesTitle } from "./trade_rows";

describe("the trades table", () => {
  it("shows a same-day exit by its time alone", () => {
    expect(tradeRow(trade(), 0)).toEqual({
      rank: 1,
      entry: "2024-10-04 09:35",
      exit: "10:12:37",
      reason: "stop loss",
      credit: "$240.00",
      margin: "$4,760.00",
      pnl: "-$481.30",
      profit: false,
    });
  });

  it("shows an overnight exit with its date, and a zero P&L as a profit", () => {
    const r = tradeRow(trade({ exit_time: { date: 20003, minute_et: 945 }, exit_second: 7, pnl: 0, reason: "expiry" }), 41);
    expect([r.rank, r.exit, r.reason, r.pnl, r.profit]).toEqual([42, "2024-10-07 15:45:07", "expiry", "$0.00", true]);
  });

  it.each([
    [0, "$0.00"],
    [-0, "$0.00"],
    [-0.001, "$0.00"],
    [120.5, "-$120.50"],
  ])("credits an entry value of %d as %s", (entry_value, credit) => {
    expect(tradeRow(trade({ entry_value }), 0).credit).toBe(credit);
  });

  it("groups the counts of its title and its button", () => {
    expect(tradesTitle(0)).toBe("Trades (0)");
    expect(tradesTitle(2000)).toBe("Trades (2,000)");
    expect(showAllText(1301)).toBe("Show all 1,301 trades");
  });

  it.each([
    [0, null],
    [1, "1 entry was skipped because the account could not carry the position when the rules called for it."],
    [2, "2 entries were skipped because the account could not carry the position when the rules called for it."],
  ])("notes %d skipped entries", (skipped, note) => expect(skippedNote(skipped)).toBe(note));
});
