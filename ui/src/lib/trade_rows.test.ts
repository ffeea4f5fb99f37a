import { describe, expect, it } from "vitest";
import { trade } from "../../test/fixtures";
import { showAllText, skippedNote, tradeRow, tradesTitle, widestTexts } from "./trade_rows";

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

  describe("the widest texts of each column, for a table that renders only some rows", () => {
    const overnight = { exit_time: { date: 20001, minute_et: 600 }, exit_second: 5 };
    it.each([
      [
        "one same-day trade",
        [trade()],
        1,
        [["1"], ["2024-10-04 09:35"], ["10:12:37"], ["stop loss"], ["$240.00", "$240.00"], ["$4,760.00", "$4,760.00"], ["-$481.30", "-$481.30"]],
      ],
      [
        // The largest amount is the longest on one side of zero, the smallest on the other.
        "amounts on both sides of zero, an overnight exit, and every reason once",
        [
          trade({ pnl: 12_345.5, entry_value: -0.001, margin: 0 }),
          trade({ ...overnight, pnl: -7, reason: "expiry", entry_value: 9_999.99, margin: 1_234_567 }),
          trade({ pnl: -99_999, reason: "stop_loss" }),
        ],
        3,
        [
          ["3"],
          ["2024-10-04 09:35"],
          ["2024-10-05 10:00:05"],
          ["stop loss", "expiry"],
          ["-$9,999.99", "$240.00"],
          ["$0.00", "$1,234,567.00"],
          ["-$99,999.00", "$12,345.50"],
        ],
      ],
      [
        // Only the listed trades count: the overnight exit and the huge P&L past them do not.
        "the first of two listed",
        [trade({ pnl: 1 }), trade({ ...overnight, pnl: 1e9 })],
        1,
        [["1"], ["2024-10-04 09:35"], ["10:12:37"], ["stop loss"], ["$240.00", "$240.00"], ["$4,760.00", "$4,760.00"], ["$1.00", "$1.00"]],
      ],
      ["no trade", [], 0, []],
    ])("%s", (_, trades, listed, widest) => expect(widestTexts(trades, listed)).toEqual(widest));
  });
});
