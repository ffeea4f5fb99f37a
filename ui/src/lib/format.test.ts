import { describe, expect, it } from "vitest";
import {
  dayNumber,
  decimalsForStep,
  exitReasonText,
  formatBytes,
  formatCents,
  formatCount,
  formatDollars,
  formatFixedUnsigned,
  formatHhMm,
  formatHhMmSs,
  formatShortMoney,
  frequencyText,
  isoDate,
  sizingText,
} from "./format";

describe("text formats", () => {
  it.each([
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [10240, "10 KB"],
    [12288, "12 KB"],
    [3 * 1024 ** 3, "3.0 GB"],
    [1024 ** 5, "1024 TB"],
    [0, "0 B"],
  ])("bytes %d read %s", (bytes, text) => expect(formatBytes(bytes)).toBe(text));

  it.each([
    [1234.5, "$1,234.50"],
    [-20, "-$20.00"],
    [0, "$0.00"],
    [-0, "$0.00"],
    [-0.004, "$0.00"],
    [1234567.891, "$1,234,567.89"],
  ])("cents %d read %s", (amount, text) => expect(formatCents(amount)).toBe(text));

  it.each([
    [1234.5, "$1,235"],
    [-1234.5, "-$1,235"],
    [999.4, "$999"],
  ])("whole dollars %d read %s", (amount, text) => expect(formatDollars(amount)).toBe(text));

  it("groups counts the US English way whatever the machine's locale", () => {
    expect(formatCount(12000)).toBe("12,000");
    expect(formatCount(1234567)).toBe("1,234,567");
    expect(formatCount(999)).toBe("999");
  });

  it.each([
    [0, "1970-01-01"],
    [1, "1970-01-02"],
    [19723, "2024-01-01"],
    [-1, "1969-12-31"],
  ])("day %d is %s and back", (day, date) => {
    expect(isoDate(day)).toBe(date);
    expect(dayNumber(date)).toBe(day);
  });

  it.each([
    [0, "00:00"],
    [570, "09:30"],
    [959, "15:59"],
  ])("minute %d reads %s", (minute, text) => expect(formatHhMm(minute)).toBe(text));

  it("adds the second", () => expect(formatHhMmSs(570, 7)).toBe("09:30:07"));

  it.each([
    [{ mode: "contracts", value: 1 } as const, "1 contract"],
    [{ mode: "contracts", value: 3 } as const, "3 contracts"],
    [{ mode: "percent_of_capital", value: 5 } as const, "5% of capital"],
    [{ mode: "percent_of_capital", value: 2.5 } as const, "2.5% of capital"],
  ])("sizing %o reads %s", (sizing, text) => expect(sizingText(sizing)).toBe(text));

  it.each([
    [{ mode: "daily" } as const, "daily"],
    [{ mode: "every_n_days", value: 3 } as const, "every 3 days"],
    [{ mode: "on_exit" } as const, "on exit"],
  ])("frequency %o reads %s", (frequency, text) => expect(frequencyText(frequency)).toBe(text));

  it.each([
    ["profit_target", "profit target"],
    ["stop_loss", "stop loss"],
    ["time_of_day", "time exit"],
    ["dte", "DTE exit"],
    ["max_days", "max days"],
    ["expiry", "expiry"],
    ["end_of_data", "end of data"],
  ] as const)("exit reason %s reads %s", (reason, text) => expect(exitReasonText(reason)).toBe(text));
});

describe("chart number texts", () => {
  it.each([
    [-1234, 0, "-$1k"],
    [1_500_000, 0, "$1.5m"],
    [12, 0, "$12"],
    [999.4, 0, "$999"],
    [-0.4, 0, "$0"],
    [100_500, 451.8, "$100.5k"],
    [-250, 0.5, "-$250.0"],
    [-0.01, 0.5, "$0.0"],
    [2_250_000, 250_000, "$2.3m"],
    [2_250_000, 50_000, "$2.25m"],
    // Ticks closer than the unit's decimals tell apart read in grouped dollars.
    [2_250_000, 5_000, "$2,250,000"],
    [100_008.3, 8.3, "$100,008"],
    [100_000.1667, 0.1667, "$100,000.2"],
  ])("short money of %d with a step of %d reads %s", (amount, step, text) => {
    expect(formatShortMoney(amount, step)).toBe(text);
  });

  it.each([
    [0.4518, 0, 1],
    [0.025, 1, 2],
    [0.1, 0, 1],
    [5, 0, 0],
    [5, 1, 1],
    [0, 1, 1],
  ])("a step of %d with at least %d decimals needs %d", (step, least, digits) => {
    expect(decimalsForStep(step, least)).toBe(digits);
  });

  it.each([
    [-0.0001, 1, "0.0"],
    [-0, 2, "0.00"],
    [-0.06, 1, "-0.1"],
    [3.14159, 2, "3.14"],
  ])("%d with %d decimals and no negative zero reads %s", (n, digits, text) => {
    expect(formatFixedUnsigned(n, digits)).toBe(text);
  });
});
