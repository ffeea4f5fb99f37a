// Thinning of a long series to what the plot can show. A series of at most 1300 points is
// drawn whole; a longer one keeps, per bucket of consecutive points, its lowest and its
// highest point in time order, so the drawn line has at most about two points per column
// of the 1250-unit plot and exactly the range of the whole series.

export const THIN_LIMIT = 1300;

/** The positions kept of a series of `n` points whose values `value` gives, in order: the
 *  series is read through `value`, so a long curve is thinned without first making a
 *  point of each of its entries (23,000 of them), only of the kept ones. */
export function keptPositions(n: number, value: (position: number) => number): number[] {
  if (n <= THIN_LIMIT) return Array.from({ length: n }, (_, i) => i);
  const bucket = Math.ceil(n / THIN_LIMIT);
  const kept: number[] = [];
  for (let start = 0; start < n; start += bucket) {
    const end = Math.min(start + bucket, n);
    let lowest = start;
    let highest = start;
    let low = value(start);
    let high = low;
    for (let i = start + 1; i < end; i++) {
      const v = value(i);
      if (v < low) {
        lowest = i;
        low = v;
      }
      if (v > high) {
        highest = i;
        high = v;
      }
    }
    kept.push(Math.min(lowest, highest));
    if (highest !== lowest) kept.push(Math.max(lowest, highest));
  }
  if (kept[0] !== 0) kept.unshift(0);
  if (kept[kept.length - 1] !== n - 1) kept.push(n - 1);
  return kept;
}
