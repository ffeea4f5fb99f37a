// The plot frame, scale and path text the three SVG charts share. Coordinates are SVG user
// units of a viewBox from (0, 0); the horizontal axis is the position in the full equity
// curve (one equal step per bar), not calendar time.

export const FRAME = { left: 58, right: 12, top: 14, bottom: 26 } as const;

/** The advance of one character of a tick label, in user units: the data font is
 *  monospaced, 0.6 em a character, and ticks are 11 px. */
export const TICK_ADVANCE = 6.6;

/** The gap between a value label's end and the plot's left edge. */
export const LABEL_GAP = 8;

/** The plot's left edge beside value labels: the frame's margin, or as much more as the
 *  widest label needs to stay inside the chart ("$100,000,000.2" does not fit in 58). */
export function plotLeft(labels: readonly string[]): number {
  let widest = 0;
  for (const l of labels) widest = Math.max(widest, l.length);
  return Math.max(FRAME.left, Math.ceil(widest * TICK_ADVANCE) + LABEL_GAP);
}

/** Where to centre a label of `text` meant to be centred at `x`, so that it stays inside a
 *  chart `width` wide: moved in from an edge it would cross, otherwise left at `x`. */
export function centredInside(x: number, text: string, width: number): number {
  const half = (text.length * TICK_ADVANCE) / 2;
  return Math.min(Math.max(x, half), width - half);
}

/** A point of a plotted series: its position in the full curve, its value and its day. */
export interface SeriesPoint {
  index: number;
  value: number;
  date: number;
}

export interface Scale {
  low: number;
  high: number;
  /** The high minus the low, or 1 when they are equal. */
  span: number;
  ticks: number[];
  x(index: number): number;
  y(value: number): number;
}

/** The scale of a `width` by `height` chart over a curve of `count` points (counted before
 *  thinning) from `low` to `high`, with `tickCount` evenly spaced ticks from low to high,
 *  its plot starting at `left`. */
export function makeScale(
  width: number,
  height: number,
  count: number,
  low: number,
  high: number,
  tickCount = 5,
  left: number = FRAME.left,
): Scale {
  const span = high - low === 0 ? 1 : high - low;
  const steps = Math.max(count - 1, 1);
  const plotWidth = width - left - FRAME.right;
  const plotHeight = height - FRAME.top - FRAME.bottom;
  const ticks = Array.from({ length: tickCount }, (_, j) => low + (span * j) / (tickCount - 1));
  return {
    low,
    high,
    span,
    ticks,
    x: (index) => left + (index / steps) * plotWidth,
    y: (value) => FRAME.top + (1 - (value - low) / span) * plotHeight,
  };
}

/** The smallest and largest value of a non-empty series. */
export function seriesRange(points: readonly SeriesPoint[]): { low: number; high: number } {
  let low = Infinity;
  let high = -Infinity;
  for (const p of points) {
    if (p.value < low) low = p.value;
    if (p.value > high) high = p.value;
  }
  return { low, high };
}

/** A coordinate as path text: exactly one decimal. */
export function coord(n: number): string {
  return n.toFixed(1);
}

/** "M x,y L x,y ..." through the points, every coordinate with one decimal. */
export function pathText(points: readonly SeriesPoint[], scale: Scale): string {
  return points
    .map((p, i) => `${i === 0 ? "M" : "L"}${coord(scale.x(p.index))},${coord(scale.y(p.value))}`)
    .join(" ");
}
