import { describe, expect, it } from "vitest";
import { makeScale, pathText } from "./frame";
import { keptPositions, THIN_LIMIT } from "./thinning";
import type { SeriesPoint } from "./frame";

const points = (values: readonly number[]): SeriesPoint[] => values.map((value, index) => ({ index, value, date: 20000 }));
const thin = (p: readonly SeriesPoint[]) => keptPositions(p.length, (i) => p[i].value).map((i) => p[i]);

describe("the chart scale", () => {
  it("maps the curve's positions across the plot and its values from the bottom up", () => {
    const s = makeScale(1320, 280, 3, 100, 200);
    expect([s.x(0), s.x(1), s.x(2)]).toEqual([58, 683, 1308]);
    expect([s.y(100), s.y(150), s.y(200)]).toEqual([254, 134, 14]);
    expect(s.ticks).toEqual([100, 125, 150, 175, 200]);
  });

  it("gives a flat series the span 1: the line on the bottom, ticks from the value to the value plus 1", () => {
    const s = makeScale(1320, 280, 2, 5, 5, 5);
    expect(s.span).toBe(1);
    expect(s.y(5)).toBe(254);
    expect(s.ticks).toEqual([5, 5.25, 5.5, 5.75, 6]);
  });

  it("puts a single point at the left edge", () => {
    expect(makeScale(1320, 280, 1, 0, 1).x(0)).toBe(58);
  });

  it("writes a path with one decimal per coordinate, joined by single blanks", () => {
    const s = makeScale(1320, 280, 3, 100, 200);
    expect(pathText(points([100, 200, 150]), s)).toBe("M58.0,254.0 L683.0,14.0 L1308.0,134.0");
  });
});

describe("thinning", () => {
  it.each([1, 2, THIN_LIMIT])("draws a series of %d points whole", (n) => {
    const p = points(Array.from({ length: n }, (_, i) => Math.sin(i)));
    expect(thin(p)).toEqual(p);
  });

  it("cuts 1301 points into buckets of 2, keeping each bucket's low and high in time order", () => {
    const p = points(Array.from({ length: 1301 }, (_, i) => (i % 2 === 0 ? i : -i)));
    const kept = thin(p);
    // Buckets [0,1], [2,3], ... [1300]: each keeps both of its points, the last its one.
    expect(kept.length).toBe(1301);
    expect(kept.map((k) => k.index)).toEqual(p.map((k) => k.index));
  });

  it("keeps one point of a bucket whose low and high are the same point, and the earliest of ties", () => {
    const values = Array.from({ length: 2600 }, () => 7); // buckets of 2, all flat
    const kept = thin(points(values));
    expect(kept.map((k) => k.index)).toEqual([...Array.from({ length: 1300 }, (_, b) => 2 * b), 2599]);
  });

  it("adds the series' first and last points when no bucket kept them", () => {
    // Buckets of 3: [5, 1, 9] keeps 1 and 9 (positions 1 and 2), so position 0 goes in front.
    const values = [5, 1, 9, ...Array.from({ length: 3897 }, (_, i) => (i === 3896 ? 4 : 5 + (i % 3)))];
    const kept = thin(points(values));
    expect(kept[0].index).toBe(0);
    expect(kept[1].index).toBe(1);
    expect(kept[kept.length - 1].index).toBe(values.length - 1);
  });

  it("caps a 23,000-point curve at two points per bucket and keeps its whole range", () => {
    const values = Array.from({ length: 23_000 }, (_, i) => 100_000 + 3000 * Math.sin(i / 70) + (i === 12_345 ? 9000 : 0));
    const kept = thin(points(values));
    expect(kept.length).toBeLessThanOrEqual(2 * THIN_LIMIT + 2);
    expect(Math.max(...kept.map((k) => k.value))).toBe(Math.max(...values));
    expect(Math.min(...kept.map((k) => k.value))).toBe(Math.min(...values));
    expect(kept.every((k, i) => i === 0 || k.index > kept[i - 1].index)).toBe(true);
  });
});
