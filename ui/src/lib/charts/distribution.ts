// The P&L distribution: every trade's P&L in 28 equal bins from the lowest to the highest,
// one bar per bin, coloured by the side of zero the bin's centre lies on.

import { distinctLabels, formatShortMoney, SHORT_MONEY_COARSEST } from "../format";
import { centredInside, FRAME } from "./frame";

export const BINS = 28;
const WIDTH = 1320;
const HEIGHT = 250;
const PLOT_WIDTH = WIDTH - FRAME.left - FRAME.right; // 1250
const BOTTOM = HEIGHT - FRAME.bottom; // 224
const PLOT_HEIGHT = BOTTOM - FRAME.top; // 210
const SLOT = PLOT_WIDTH / BINS;
export const BREAK_EVEN = "break even";

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  positive: boolean;
}

export interface Distribution {
  width: number;
  height: number;
  /** Grid lines at whole counts: 0, half the largest count rounded up, the largest. */
  grid: { y: number; label: string }[];
  bars: Bar[];
  /** The break-even line's x, when the trades lie on both sides of zero, and where its
   *  label is centred: under the line, moved in from an edge it would cross. */
  zero: { line: number; label: number } | null;
  low: string;
  high: string;
}

/** The distribution of the trades' P&L, or null when there are none. */
export function distribution(pnls: readonly number[]): Distribution | null {
  if (pnls.length === 0) return null;
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of pnls) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  const w = (hi - lo) / BINS === 0 ? 1 : (hi - lo) / BINS;
  const counts = new Array<number>(BINS).fill(0);
  for (const v of pnls) counts[Math.min(Math.floor((v - lo) / w), BINS - 1)] += 1;
  const most = Math.max(...counts);
  const yOf = (c: number) => FRAME.top + (1 - c / most) * PLOT_HEIGHT;
  const gridCounts = [...new Set([0, Math.ceil(most / 2), most])];
  const bars = counts.map((c, k) => {
    const y = yOf(c);
    const height = Math.max(BOTTOM - y, 0);
    return {
      x: FRAME.left + k * SLOT + 1.5,
      y,
      width: Math.max(SLOT - 3, 1),
      height,
      radius: Math.min(4, Math.max(height / 2, 0)),
      positive: lo + w * (k + 0.5) >= 0,
    };
  });
  const range = hi - lo === 0 ? 1 : hi - lo;
  const line = FRAME.left + ((0 - lo) / range) * PLOT_WIDTH;
  // The two limits are the axis's labels: different limits never read the same.
  const [low, high] = distinctLabels([lo, hi], formatShortMoney, SHORT_MONEY_COARSEST);
  return {
    width: WIDTH,
    height: HEIGHT,
    grid: gridCounts.map((c) => ({ y: yOf(c), label: String(c) })),
    bars,
    zero: lo < 0 && hi > 0 ? { line, label: centredInside(line, BREAK_EVEN, WIDTH) } : null,
    low,
    high,
  };
}
