import { describe, expect, it } from "vitest";
import { stats } from "../../test/fixtures";
import { hasHeatmap, sweepLayout, type HeatmapLayout } from "./sweep_layout";
import type { SweepResult } from "./types";

/** A result over axes of the given value texts, with `runs` runs in combination order. */
function result(axes: Record<string, string[]>, runs?: number): SweepResult {
  const axis_values = Object.values(axes);
  const total = runs ?? axis_values.reduce((n, v) => n * v.length, 1);
  return {
    axis_labels: Object.keys(axes),
    axis_values,
    runs: Array.from({ length: total }, () => ({ indices: axis_values.map(() => 0), stats: stats() })),
  };
}

/** The run at every cell of a heatmap, row by row. */
const grid = (l: HeatmapLayout) => l.rows.map((_, r) => l.columns.map((_, c) => l.runAt(r, c)));

describe("the layout of a sweep's runs", () => {
  it("draws two axes as a grid, the last axis along the columns", () => {
    const layout = sweepLayout(result({ "profit target %": ["25", "50", "75"], "stop loss %": ["100", "150", "200", "300"] }), false);
    expect(layout.kind).toBe("heatmap");
    const heatmap = layout as HeatmapLayout;
    expect(heatmap.corner).toBe("profit target % ╲ stop loss %");
    expect(heatmap.rows).toEqual(["25", "50", "75"]);
    expect(heatmap.columns).toEqual(["100", "150", "200", "300"]);
    expect(grid(heatmap)).toEqual([
      [0, 1, 2, 3],
      [4, 5, 6, 7],
      [8, 9, 10, 11],
    ]);
  });

  it("leaves the cells past the last run without a run", () => {
    const heatmap = sweepLayout(result({ a: ["1", "2"], b: ["x", "y", "z"] }, 4), false) as HeatmapLayout;
    expect(grid(heatmap)).toEqual([
      [0, 1, 2],
      [3, -1, -1],
    ]);
  });

  it.each([
    ["no axis", result({}), false],
    ["one axis", result({ contracts: ["1", "2"] }), false],
    ["three axes", result({ a: ["1"], b: ["2"], c: ["3"] }), false],
    ["two axes with the table chosen", result({ a: ["1"], b: ["2"] }), true],
  ])("lists %s as the runs table", (_, r, tableChosen) => expect(sweepLayout(r, tableChosen)).toEqual({ kind: "table" }));

  it("offers the Table/Heatmap choice for two axes only", () => {
    expect([0, 1, 2, 3].map((n) => hasHeatmap(result(Object.fromEntries(Array.from({ length: n }, (_, i) => [`a${i}`, ["1"]])))))).toEqual([false, false, true, false]);
  });
});
