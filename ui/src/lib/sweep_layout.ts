// How a sweep's runs are laid out: a heatmap for exactly two axes (unless the table is
// chosen), the runs table for any other number. The heatmap relies on the runs' order, the
// last axis changing fastest: row r and column c hold the run at r × C + c. A position past
// the last run is a cell without a run.

import { rowWindow, type RowWindow } from "./row_window";
import type { SweepResult } from "./types";

export interface HeatmapLayout {
  kind: "heatmap";
  /** The first axis label, " ╲ " and the second. */
  corner: string;
  /** The value texts of the first axis, one per row. */
  rows: readonly string[];
  /** The value texts of the second axis, one per column. */
  columns: readonly string[];
  /** The longest of the row texts, which sets the width of the heads' column. */
  widestRow: string;
  /** The run at a row and column, or -1 for a cell without one. */
  runAt: (row: number, column: number) => number;
}

export type SweepLayout = HeatmapLayout | { kind: "table" };

/** Whether the result can be drawn as a heatmap (and so offers the Table/Heatmap choice). */
export function hasHeatmap(result: SweepResult): boolean {
  return result.axis_labels.length === 2;
}

export function sweepLayout(result: SweepResult, tableChosen: boolean): SweepLayout {
  if (!hasHeatmap(result) || tableChosen) return { kind: "table" };
  const [first, second] = result.axis_labels;
  const rows = result.axis_values[0] ?? [];
  const columns = result.axis_values[1] ?? [];
  const runs = result.runs.length;
  let widestRow = "";
  for (const r of rows) if (r.length > widestRow.length) widestRow = r;
  return {
    kind: "heatmap",
    corner: `${first} ╲ ${second}`,
    rows,
    columns,
    widestRow,
    runAt: (row, column) => {
      const at = row * columns.length + column;
      return at < runs ? at : -1;
    },
  };
}

/** The rows and the columns of a heatmap whose cells are drawn. */
export interface GridWindow {
  rows: RowWindow;
  columns: RowWindow;
}

/** One axis of a heatmap as laid out: `count` evenly spaced heads, the first at `start`,
 *  each `pitch` pixels after the one before (page pixels, like the view). */
export interface AxisSpan {
  count: number;
  start: number;
  pitch: number;
}

/** Rows and columns drawn beyond the view on each side, so a scroll of a few cells shows
 *  cells that are drawn already. */
const SPARE_CELLS = 3;

/** The heatmap's rows and columns in `view` (the visible part of the page), with a few
 *  spare ones on each side. */
export function gridWindow(grid: {
  rows: AxisSpan;
  columns: AxisSpan;
  view: { top: number; bottom: number; left: number; right: number };
}): GridWindow {
  const { rows, columns, view } = grid;
  return { rows: spanIn(rows, view.top, view.bottom), columns: spanIn(columns, view.left, view.right) };
}

/** The heads of `axis` between `low` and `high`. */
function spanIn(axis: AxisSpan, low: number, high: number): RowWindow {
  // The part of the view from the first head on: a grid starting below the view's top is
  // seen from its start.
  const from = Math.max(low, axis.start);
  return rowWindow(axis.count, Math.max(axis.pitch, 1), from - axis.start, high - from, SPARE_CELLS);
}

/** The row tracks of a heatmap that draws only the rows `shown` of its `count`. */
export interface HeatmapRows {
  /** The grid's rows template. */
  template: string;
  /** The grid line (from 1) a drawn row starts at. */
  line: (row: number) => number;
}

/** The row tracks of a heatmap drawing the rows `shown` of `count`, each row `pitch` pixels
 *  below the one before (its height and one `gap`): the heads' row; one track standing for
 *  the rows before those drawn, as high as they would stand less the one gap it adds; the
 *  drawn rows, each as high as its cells; one track for the rows after them. So a drawn row
 *  stands where it would in the whole grid, and the grid keeps its whole height. */
export function heatmapRows(count: number, shown: RowWindow, pitch: number, gap: number): HeatmapRows {
  const tracks = ["auto"];
  if (shown.first > 0) tracks.push(`${shown.first * pitch - gap}px`);
  if (shown.end > shown.first) tracks.push(`repeat(${shown.end - shown.first}, auto)`);
  if (count > shown.end) tracks.push(`${(count - shown.end) * pitch - gap}px`);
  const before = shown.first > 0 ? 3 : 2;
  return { template: tracks.join(" "), line: (row) => before + row - shown.first };
}
