// The time labels under the equity and drawdown charts: one per quarter the drawn line
// enters, at most about twelve of them.

import { centredInside, type Scale, type SeriesPoint } from "./frame";

const DAY_MS = 86_400_000;
export const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"] as const;

export interface TimeLabel {
  x: number;
  text: string;
}

/** The UTC year and month index (0 for January) of a day number. */
export function yearMonth(day: number): { year: number; month: number } {
  const d = new Date(day * DAY_MS);
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() };
}

/** "Oct '24" at the first kept point and at every kept point whose quarter differs from
 *  the previous kept point's; of q such labels every ceil(q / 12)-th is kept, from the
 *  first. Each is centred under its point, moved in only as far as it takes to stay inside
 *  a chart `width` wide. */
export function timeLabels(kept: readonly SeriesPoint[], scale: Scale, width: number): TimeLabel[] {
  const all: TimeLabel[] = [];
  let quarter: number | undefined;
  let day: number | undefined;
  for (const p of kept) {
    // Points of one day (a day holds many bars) share its quarter.
    if (p.date === day) continue;
    day = p.date;
    const { year, month } = yearMonth(p.date);
    const q = year * 4 + Math.floor(month / 3);
    if (q !== quarter) {
      const text = `${MONTHS[month]} '${String(year % 100).padStart(2, "0")}`;
      all.push({ x: centredInside(scale.x(p.index), text, width), text });
    }
    quarter = q;
  }
  const every = Math.ceil(all.length / 12);
  return all.filter((_, i) => i % every === 0);
}
