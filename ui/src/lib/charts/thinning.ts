// Thinning of a long series to what the plot can show. A series of at most 1300 points is
// drawn whole; a longer one keeps, per bucket of consecutive points, its lowest and its
// highest point in time order, so the drawn line has at most about two points per column
// of the 1250-unit plot and exactly the range of the whole series.

import type { SeriesPoint } from "./frame";

export const THIN_LIMIT = 1300;

export function thin(points: readonly SeriesPoint[]): SeriesPoint[] {
  const n = points.length;
  if (n <= THIN_LIMIT) return points.slice();
  const bucket = Math.ceil(n / THIN_LIMIT);
  const kept: SeriesPoint[] = [];
  for (let start = 0; start < n; start += bucket) {
    const end = Math.min(start + bucket, n);
    let lowest = start;
    let highest = start;
    for (let i = start + 1; i < end; i++) {
      const v = points[i].value;
      if (v < points[lowest].value) lowest = i;
      if (v > points[highest].value) highest = i;
    }
    const first = Math.min(lowest, highest);
    const second = Math.max(lowest, highest);
    kept.push(points[first]);
    if (second !== first) kept.push(points[second]);
  }
  if (kept[0] !== points[0]) kept.unshift(points[0]);
  if (kept[kept.length - 1] !== points[n - 1]) kept.push(points[n - 1]);
  return kept;
}
