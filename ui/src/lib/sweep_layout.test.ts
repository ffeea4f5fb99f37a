import { describe, expect, it } from "vitest";
import { stats } from "../../test/fixtures";
import { gridWindow, hasHeatmap, heatmapRows, sweepLayout, type HeatmapLayout } from "./sweep_layout";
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
    expect(heatmap.widestRow).toBe("25");
    expect((sweepLayout(result({ a: ["9", "off", "10.5", "100"], b: ["1"] }), false) as HeatmapLayout).widestRow).toBe("10.5");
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

describe("the part of a heatmap in view", () => {
  // 100 by 100 cells, rows 52 px apart from y = 400, columns 75 px apart from x = 100.
  const grid = (view: { top: number; bottom: number; left: number; right: number }) =>
    gridWindow({ rows: { count: 100, start: 400, pitch: 52 }, columns: { count: 100, start: 100, pitch: 75 }, view });

  it.each([
    ["a grid starting below the view's top, from its first row", { top: 0, bottom: 800, left: 0, right: 1280 }, [0, 11], [0, 19]],
    ["a page scrolled to the middle of the grid", { top: 2000, bottom: 2800, left: 0, right: 1280 }, [27, 50], [0, 19]],
    ["a grid scrolled across to its last columns", { top: 0, bottom: 800, left: 7000, right: 7600 }, [0, 11], [89, 100]],
    ["a view past the grid's end, its last rows", { top: 6000, bottom: 6800, left: 0, right: 1280 }, [97, 100], [0, 19]],
  ])("draws %s and three spare rows and columns", (_, view, rows, columns) => {
    const shown = grid(view);
    expect([shown.rows.first, shown.rows.end]).toEqual(rows);
    expect([shown.columns.first, shown.columns.end]).toEqual(columns);
  });

  it("draws a grid whose heads are not spaced (one row, one column) from its start", () => {
    const shown = gridWindow({ rows: { count: 1, start: 0, pitch: 0 }, columns: { count: 1, start: 0, pitch: 0 }, view: { top: 0, bottom: 768, left: 0, right: 1024 } });
    expect(shown).toEqual({ rows: { first: 0, end: 1 }, columns: { first: 0, end: 1 } });
  });
});

describe("the rows a heatmap draws", () => {
  // Rows 53 px apart: 50 px high and a 3 px gap.
  it.each([
    ["the whole grid", 12, [0, 12], "auto repeat(12, auto)", [2, 13]],
    ["its first rows, the rest standing as one track", 10_000, [0, 20], "auto repeat(20, auto) 528937px", [2, 21]],
    ["rows in the middle, a track before and after", 10_000, [5_000, 5_020], "auto 264997px repeat(20, auto) 263937px", [3, 22]],
    ["its last rows", 10_000, [9_980, 10_000], "auto 528937px repeat(20, auto)", [3, 22]],
  ])("of %s", (_, count, [first, end], template, [top, bottom]) => {
    const rows = heatmapRows(count, { first, end }, 53, 3);
    expect(rows.template).toBe(template);
    expect([rows.line(first), rows.line(end - 1)]).toEqual([top, bottom]);
  });

  it("keeps each drawn row where the whole grid has it", () => {
    // A track for n rows plus the gap after it is n rows' pitches.
    const rows = heatmapRows(100, { first: 40, end: 50 }, 53.25, 3);
    expect(rows.template).toBe(`auto ${40 * 53.25 - 3}px repeat(10, auto) ${50 * 53.25 - 3}px`);
  });
});
