// How a sweep's runs are laid out: a heatmap for exactly two axes (unless the table is
// chosen), the runs table for any other number. The heatmap relies on the runs' order, the
// last axis changing fastest: row r and column c hold the run at r × C + c. A position past
// the last run is a cell without a run.

import type { SweepResult } from "./types";

export interface HeatmapLayout {
  kind: "heatmap";
  /** The first axis label, " ╲ " and the second. */
  corner: string;
  /** The value texts of the first axis, one per row. */
  rows: readonly string[];
  /** The value texts of the second axis, one per column. */
  columns: readonly string[];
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
  return {
    kind: "heatmap",
    corner: `${first} ╲ ${second}`,
    rows,
    columns,
    runAt: (row, column) => {
      const at = row * columns.length + column;
      return at < runs ? at : -1;
    },
  };
}
