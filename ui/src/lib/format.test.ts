import { describe, expect, it } from "vitest";
import {
  dayNumber,
  decimalsForStep,
  distinctLabels,
  shortMoneyAxis,
  exitReasonText,
  formatBytes,
  formatCents,
  formatCount,
  formatDollars,
  formatFixedUnsigned,
  formatHhMm,
  formatHhMmSs,
  formatMemory,
  formatShortMoney,
  frequencyText,
  isoDate,
  SHORT_MONEY_COARSEST,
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

  it.each<[number, "up" | "down", string]>([
    [0, "down", "0 MB"],
    [1, "up", "1 MB"],
    [999_999, "down", "0 MB"],
    [950_000_000, "up", "950 MB"],
    [999_000_001, "up", "1.0 GB"],
    [999_999_999, "down", "999 MB"],
    [1_000_000_000, "down", "1.0 GB"],
    [1_000_000_001, "up", "1.1 GB"],
    [1_499_999_999, "down", "1.4 GB"],
    [9_950_000_000, "up", "10 GB"],
    [9_999_999_999, "down", "9.9 GB"],
    [13_200_000_000, "up", "14 GB"],
    [9_800_000_000, "down", "9.8 GB"],
    [14_000_000_000, "up", "14 GB"],
    [14_000_000_000, "down", "14 GB"],
    [14_000_000_001, "up", "15 GB"],
    [123_456_789_012, "down", "123 GB"],
  ])("memory %d rounded %s reads %s", (bytes, round, text) => expect(formatMemory(bytes, round)).toBe(text));

  it("never reads a need as what is free when the need is larger", () => {
    for (const free of [0, 999_999, 999_999_999, 1e9, 9_999_999_999, 1e10, 37e9 + 1]) {
      for (const more of [1, 1e6, 1e8, 1e9]) {
        expect(formatMemory(free + more, "up")).not.toBe(formatMemory(free, "down"));
      }
    }
  });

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
    [-1234, undefined, "-$1k"],
    [1_500_000, undefined, "$1.5m"],
    [12, undefined, "$12"],
    [999.4, undefined, "$999"],
    [-0.4, undefined, "$0"],
    // To the decimal place an axis's ticks need: 451.8 apart, hundreds (-2).
    [100_500, -2, "$100.5k"],
    [-250, 1, "-$250.0"],
    [-0.01, 1, "$0.0"],
    [2_250_000, -5, "$2.3m"],
    [2_250_000, -4, "$2.25m"],
    // Closer than the unit's decimals tell apart: grouped dollars.
    [2_250_000, -3, "$2,250,000"],
    [100_008.3, 0, "$100,008"],
    [100_000.1667, 1, "$100,000.2"],
    // The unit is picked after rounding: 1000 of a unit is written in the next.
    [999_600, undefined, "$1.0m"],
    [999_600, -4, "$1.00m"],
    [-999_600, -4, "-$1.00m"],
    [999.6, undefined, "$1k"],
    [999_400, undefined, "$999k"],
    [999_950, -2, "$999,950"],
  ])("short money of %d to the decimal place %s reads %s", (amount, decimals, text) => {
    expect(formatShortMoney(amount, decimals)).toBe(text);
  });

  it.each([
    // Neighbours that would read the same take a decimal more, or move to grouped dollars.
    [[99_950, 100_050, 100_150], -2, ["$99,950", "$100,050", "$100,150"]],
    [[950, 1_050, 1_150, 1_250], -2, ["$950", "$1,050", "$1,150", "$1,250"]],
    [[1_200, 1_400], SHORT_MONEY_COARSEST, ["$1.2k", "$1.4k"]],
    [[1_000_000, 1_010_000], -4, ["$1.00m", "$1.01m"]],
    [[90_000, 100_000, 110_000], -4, ["$90k", "$100k", "$110k"]],
    // Equal ticks may read the same; they never ask for more decimals.
    [[-240.4, -240.4], SHORT_MONEY_COARSEST, ["-$240", "-$240"]],
  ])("ticks %j from the decimal place %d read %j", (ticks, decimals, labels) => {
    expect(distinctLabels(ticks, formatShortMoney, decimals)).toEqual(labels);
  });

  it.each([
    // The unit of the largest amount, to the decimal place the ticks need.
    [[99_100, 99_500, 100_000], -2, ["$99.1k", "$99.5k", "$100.0k"]],
    [[500, 1_000, 1_500], -3, ["$0.5k", "$1.0k", "$1.5k"]],
    [[-2_000_000, 0, 2_000_000], -6, ["-$2.0m", "$0.0m", "$2.0m"]],
    // Rounding up to 1000 of a unit moves the whole axis to the next one.
    [[400_000, 999_600], -5, ["$0.4m", "$1.0m"]],
    [[999_000, 999_600], -2, ["$999.0k", "$999.6k"]],
    // A unit that cannot show the place gives grouped dollars for every tick.
    [[999_100, 999_987, 1_000_438], -2, ["$999,100", "$999,987", "$1,000,438"]],
    [[12, 99_990], 1, ["$12.0", "$99,990.0"]],
  ])("axis ticks %j from the decimal place %d read %j", (ticks, decimals, labels) => {
    expect(shortMoneyAxis(ticks, decimals)).toEqual(labels);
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
