import { describe, expect, it } from "vitest";
import { curveOnDays, trade } from "../../../test/fixtures";
import { dayNumber } from "../format";
import { exitGroups } from "./exit_reasons";
import { monthlyReturns } from "./monthly";

describe("the exit reasons", () => {
  it("groups by reason, most frequent first and ties in order of first occurrence", () => {
    const trades = [
      trade({ reason: "time_of_day", pnl: 100 }),
      trade({ reason: "stop_loss", pnl: -480 }),
      trade({ reason: "profit_target", pnl: 120 }),
      trade({ reason: "stop_loss", pnl: -1000 }),
      trade({ reason: "profit_target", pnl: 130 }),
    ];
    expect(exitGroups(trades)).toEqual([
      { reason: "stop_loss", label: "stop loss", count: 2, share: 100, pnl: "-$1k", positive: false },
      { reason: "profit_target", label: "profit target", count: 2, share: 100, pnl: "$250", positive: true },
      { reason: "time_of_day", label: "time exit", count: 1, share: 50, pnl: "$100", positive: true },
    ]);
  });

  it("draws nothing without trades", () => expect(exitGroups([])).toEqual([]));
});

const on = (date: string, equity: number) => [dayNumber(date), equity] as const;

describe("the monthly returns", () => {
  it("measures each month's last point from the previous month's, the first from the curve's start", () => {
    const rows = monthlyReturns(
      curveOnDays([on("2024-10-04", 100_000), on("2024-10-31", 102_000), on("2024-11-29", 96_900), on("2025-01-10", 96_900)]),
    )!;
    expect(rows.map((r) => r.year)).toEqual([2024, 2025]);
    const [oct, nov] = [rows[0].cells[9]!, rows[0].cells[10]!];
    expect([oct.text, oct.title]).toEqual(["2.0", "2024-10 2.00%"]);
    expect([nov.text, nov.title]).toEqual(["-5.0", "2024-11 -5.00%"]);
    // The largest change (5 %) gets the full tint, 2 % two fifths of it.
    expect(nov.background).toBe("rgba(201, 74, 59, 0.5)");
    expect(oct.background).toBe(`rgba(79, 169, 107, ${0.08 + 0.4 * 0.42})`);
    expect(rows[1].cells[0]).toMatchObject({ text: "0.0", background: "rgba(79, 169, 107, 0.08)" });
    // Months without points are empty: nine in 2024, eleven in 2025 (December 2024 too).
    expect(rows[0].cells.filter((c) => c === null).length).toBe(10);
    expect(rows[1].cells.filter((c) => c === null).length).toBe(11);
  });

  it("leaves a month empty when the equity it is measured from is at or below zero", () => {
    const rows = monthlyReturns(curveOnDays([on("2024-10-04", 1000), on("2024-10-31", -500), on("2024-11-29", 200), on("2024-12-31", 400)]))!;
    const [oct, nov, dec] = rows[0].cells.slice(9);
    expect(oct?.text).toBe("-150.0");
    expect(nov).toBeNull();
    expect(dec?.text).toBe("100.0");
  });

  it("scales the tints to at least 0.1 %, and draws nothing for fewer than 2 points", () => {
    const rows = monthlyReturns(curveOnDays([on("2024-10-04", 100_000), on("2024-10-31", 100_050)]))!;
    expect(rows[0].cells[9]!.background).toBe(`rgba(79, 169, 107, ${0.08 + 0.5 * 0.42})`);
    expect(monthlyReturns(curveOnDays([on("2024-10-04", 1)]))).toBeNull();
  });
});
