// The monthly returns: the change of the equity from one calendar month's last point to the
// next's, in a grid of years by months.

import type { EquityPoint } from "../types";
import { MONTHS, yearMonth } from "./time_labels";

export interface MonthCell {
  text: string;
  title: string;
  background: string;
}

export interface MonthsRow {
  year: number;
  /** Twelve cells, January first; null for a month without data or without a base. */
  cells: (MonthCell | null)[];
}

export const MONTH_HEADS = MONTHS;

/** The grid, or null for a curve of fewer than 2 points. A month whose previous equity is
 *  at or below zero has no return to measure: its cell is empty, like a month without
 *  data, and it plays no part in the scale of the tints. */
export function monthlyReturns(curve: readonly EquityPoint[]): MonthsRow[] | null {
  if (curve.length < 2) return null;
  const last = new Map<number, number>(); // year * 12 + month → equity of its last point
  for (const p of curve) {
    const { year, month } = yearMonth(p.time.date);
    last.set(year * 12 + month, p.equity);
  }
  const months = [...last.keys()].sort((a, b) => a - b);
  let previous = curve[0].equity;
  const changes = new Map<number, number>();
  for (const m of months) {
    const equity = last.get(m)!;
    if (previous > 0) changes.set(m, ((equity - previous) / previous) * 100);
    previous = equity;
  }
  let r = 0.1;
  for (const c of changes.values()) r = Math.max(r, Math.abs(c));
  const years = [...new Set(months.map((m) => Math.floor(m / 12)))];
  return years.map((year) => ({
    year,
    cells: MONTHS.map((_, month) => {
      const change = changes.get(year * 12 + month);
      if (change === undefined) return null;
      const a = 0.08 + Math.min(Math.abs(change) / r, 1) * 0.42;
      return {
        text: change.toFixed(1),
        title: `${year}-${String(month + 1).padStart(2, "0")} ${change.toFixed(2)}%`,
        background: `${change >= 0 ? "rgba(79, 169, 107, " : "rgba(201, 74, 59, "}${a})`,
      };
    }),
  }));
}
