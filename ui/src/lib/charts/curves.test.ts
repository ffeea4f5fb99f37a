import { describe, expect, it } from "vitest";
import { curve, curveOnDays } from "../../../test/fixtures";
import { dayNumber } from "../format";
import { drawdownChart, drawdownSeries, equityChart, equitySeries } from "./curves";
import { LABEL_GAP, makeScale, TICK_ADVANCE } from "./frame";
import { timeLabels } from "./time_labels";

const equityLabels = (values: number[]) => equityChart(equitySeries(curve(values)))!.axis.map((a) => a.label);
const drawdownLabels = (values: number[]) => drawdownChart(drawdownSeries(curve(values)))!.axis.map((a) => a.label);

describe("the value axis labels", () => {
  it.each([
    // The engine's default run: neighbouring labels differ, not three "$100k".
    [[99_083, 101_794], ["$99.1k", "$99.5k", "$100.0k", "$100.4k", "$100.9k", "$101.3k", "$101.8k"]],
    [[100_000, 101_000], ["$100.0k", "$100.2k", "$100.3k", "$100.5k", "$100.7k", "$100.8k", "$101.0k"]],
    [[90_000, 150_000], ["$90k", "$100k", "$110k", "$120k", "$130k", "$140k", "$150k"]],
    [[1_000_000, 4_000_000], ["$1.0m", "$1.5m", "$2.0m", "$2.5m", "$3.0m", "$3.5m", "$4.0m"]],
    [[-300, 300], ["-$300", "-$200", "-$100", "$0", "$100", "$200", "$300"]],
    // A flat curve spans one dollar: its labels still differ, in dollars.
    [[100_000, 100_000], ["$100,000.0", "$100,000.2", "$100,000.3", "$100,000.5", "$100,000.7", "$100,000.8", "$100,001.0"]],
    [[100_000, 100_050], ["$100,000", "$100,008", "$100,017", "$100,025", "$100,033", "$100,042", "$100,050"]],
    // Ticks that fall half-way between two labels of the step's decimals read apart.
    [[99_950, 100_550], ["$99,950", "$100,050", "$100,150", "$100,250", "$100,350", "$100,450", "$100,550"]],
    [[950, 1_550], ["$950", "$1,050", "$1,150", "$1,250", "$1,350", "$1,450", "$1,550"]],
    // One format for the whole axis, that of its largest amount: never "$990k" beside
    // "$1.00m", nor "$999.1k" beside "$999,987".
    [[940_000, 1_000_000], ["$0.94m", "$0.95m", "$0.96m", "$0.97m", "$0.98m", "$0.99m", "$1.00m"]],
    [[990_000, 1_050_000], ["$0.99m", "$1.00m", "$1.01m", "$1.02m", "$1.03m", "$1.04m", "$1.05m"]],
    [[999_100, 1_000_438], ["$999,100", "$999,323", "$999,546", "$999,769", "$999,992", "$1,000,215", "$1,000,438"]],
    [[-1_000_000, 1_000_000], ["-$1.0m", "-$0.7m", "-$0.3m", "$0.0m", "$0.3m", "$0.7m", "$1.0m"]],
  ])("equity from %j reads %j", (values, labels) => expect(equityLabels(values)).toEqual(labels));

  it.each([
    [[100_000, 100_000]],
    [[100_000_000, 100_000_001]],
    [[-999_999_999.99, 999_999_999.99]],
    [[99_950, 100_550]],
    [[0, 1]],
  ])("keeps every label of the equity axis from %j inside the chart and apart from its neighbours", (values) => {
    const c = equityChart(equitySeries(curve(values)))!;
    const labels = c.axis.map((a) => a.label);
    for (const l of labels) expect(c.left - LABEL_GAP - l.length * TICK_ADVANCE).toBeGreaterThanOrEqual(0);
    expect(c.left).toBeGreaterThanOrEqual(58);
    labels.forEach((l, i) => i > 0 && expect(l).not.toBe(labels[i - 1]));
    expect(c.line.startsWith(`M${c.left.toFixed(1)},`)).toBe(true);
  });

  it.each([
    // A curve that never falls: from -0.1 % to 0 %, with no "-0.0%".
    [[100_000, 100_001], ["-0.10%", "-0.08%", "-0.05%", "-0.02%", "0.00%"]],
    [[100_000, 90_000, 95_000], ["-10.0%", "-7.5%", "-5.0%", "-2.5%", "0.0%"]],
    [[100_000, 98_000], ["-2.0%", "-1.5%", "-1.0%", "-0.5%", "0.0%"]],
  ])("drawdown of %j reads %j", (values, labels) => expect(drawdownLabels(values)).toEqual(labels));

  it("sets the grid lines at the ticks' heights and one more along the bottom", () => {
    const c = equityChart(equitySeries(curve([100, 200])))!;
    expect(c.axis.map((a) => Math.round(a.y))).toEqual([254, 214, 174, 134, 94, 54, 14]);
    expect(c.bottom).toBe(254);
  });
});

describe("the equity chart", () => {
  it("closes its area along the bottom of the plot", () => {
    const c = equityChart(equitySeries(curve([100, 200, 150])))!;
    expect(c.line).toBe("M58.0,254.0 L683.0,14.0 L1308.0,134.0");
    expect(c.area).toBe("M58.0,254.0 L683.0,14.0 L1308.0,134.0 L1308.0,254 L58.0,254 Z");
  });

  it.each([[[]], [[100_000]]])("draws nothing for the curve %j", (values) => {
    expect(equityChart(equitySeries(curve(values)))).toBeNull();
    expect(drawdownChart(drawdownSeries(curve(values)))).toBeNull();
  });
});

describe("the drawdown chart", () => {
  it("measures the fall from the running peak and closes its area at zero", () => {
    const s = drawdownSeries(curve([100, 120, 90, 130]));
    expect(s.kept.map((p) => p.value)).toEqual([0, 0, -25, 0]);
    const c = drawdownChart(s)!;
    expect(c.line).toBe("M58.0,14.0 L474.7,14.0 L891.3,204.0 L1308.0,14.0");
    expect(c.area).toBe(`${c.line} L1308.0,14.0 L58.0,14.0 Z`);
  });

  it("leaves out the points whose peak is at or below zero, which have nothing to fall from", () => {
    const s = drawdownSeries(curve([-50, 0, 40, 20]));
    expect(s.count).toBe(4);
    expect(s.kept.map((p) => [p.index, p.value])).toEqual([
      [2, 0],
      [3, -50],
    ]);
    expect(drawdownChart(drawdownSeries(curve([-50, -20, 0])))).toBeNull();
  });
});

describe("the time labels", () => {
  const scale = makeScale(1320, 280, 1000, 0, 1);

  it("gives the first point and every change of quarter a label", () => {
    const c = curveOnDays([
      [dayNumber("2024-10-04"), 1],
      [dayNumber("2024-12-31"), 1],
      [dayNumber("2025-01-02"), 1],
      [dayNumber("2025-03-31"), 1],
      [dayNumber("2025-04-01"), 1],
    ]);
    const kept = c.map((p, index) => ({ index, value: p.equity, date: p.time.date }));
    expect(timeLabels(kept, scale, 1320).map((l) => l.text)).toEqual(["Oct '24", "Jan '25", "Apr '25"]);
    expect(timeLabels(kept, scale, 1320).map((l) => l.x)).toEqual([scale.x(0), scale.x(2), scale.x(4)]);
  });

  it("moves a label in from an edge it would cross, and leaves the others under their points", () => {
    const c = curveOnDays([
      [dayNumber("2024-12-30"), 1],
      [dayNumber("2024-12-31"), 1],
      [dayNumber("2025-01-02"), 1],
    ]);
    const kept = c.map((p, index) => ({ index, value: p.equity, date: p.time.date }));
    const narrow = makeScale(1320, 280, 3, 0, 1);
    // "Jan '25" at the right edge (1308) would end at 1331; it ends at the chart's edge.
    expect(timeLabels(kept, narrow, 1320).map((l) => l.x)).toEqual([58, 1320 - (7 * TICK_ADVANCE) / 2]);
  });

  it.each([
    [12, 12],
    [13, 7],
    [25, 9],
  ])("of %d quarter labels draws %d", (quarters, drawn) => {
    const kept = Array.from({ length: quarters }, (_, q) => ({
      index: q,
      value: 0,
      date: dayNumber(`${2000 + Math.floor(q / 4)}-${String(1 + 3 * (q % 4)).padStart(2, "0")}-15`),
    }));
    const labels = timeLabels(kept, scale, 1320);
    expect(labels.length).toBe(drawn);
    expect(labels[0].text).toBe("Jan '00");
  });
});
