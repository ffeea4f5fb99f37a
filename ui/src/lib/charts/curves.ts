// The equity and drawdown charts, as geometry: the series of an equity curve (worked out
// once per curve and thinned), the value axis with its labels, the line and area paths and
// the time labels. The components only draw what this returns.

import type { EquityPoint } from "../types";
import { decimalsForStep, formatFixedUnsigned, formatShortMoney } from "../format";
import { coord, FRAME, makeScale, pathText, seriesRange, type Scale, type SeriesPoint } from "./frame";
import { keptPositions } from "./thinning";
import { timeLabels, type TimeLabel } from "./time_labels";

export interface AxisLine {
  y: number;
  label: string;
}

export interface CurveChart {
  width: number;
  height: number;
  /** One grid line and label per tick, low to high. */
  axis: AxisLine[];
  /** The extra grid line along the bottom of the plot. */
  bottom: number;
  line: string;
  area: string;
  labels: TimeLabel[];
}

/** A curve's series, thinned, with the count of the full curve the x scale spans. */
export interface Series {
  count: number;
  kept: SeriesPoint[];
}

export function equitySeries(curve: readonly EquityPoint[]): Series {
  const kept = keptPositions(curve.length, (i) => curve[i].equity);
  return { count: curve.length, kept: kept.map((index) => ({ index, value: curve[index].equity, date: curve[index].time.date })) };
}

/** The fall below the running peak, in percent of the peak. A point whose peak is at or
 *  below zero has no drawdown to measure and is left out (it can only precede the first
 *  point above zero, since the peak never falls). */
export function drawdownSeries(curve: readonly EquityPoint[]): Series {
  const values: number[] = [];
  const indices: number[] = [];
  let peak = curve.length > 0 ? curve[0].equity : 0;
  curve.forEach((p, index) => {
    peak = Math.max(peak, p.equity);
    if (peak > 0) {
      indices.push(index);
      values.push(((p.equity - peak) / peak) * 100);
    }
  });
  const kept = keptPositions(values.length, (j) => values[j]);
  return {
    count: curve.length,
    kept: kept.map((j) => ({ index: indices[j], value: values[j], date: curve[indices[j]].time.date })),
  };
}

function valueAxis(scale: Scale, label: (tick: number, step: number) => string): AxisLine[] {
  const step = scale.ticks.length > 1 ? scale.span / (scale.ticks.length - 1) : scale.span;
  return scale.ticks.map((t) => ({ y: scale.y(t), label: label(t, step) }));
}

const EQUITY = { width: 1320, height: 280, ticks: 7 } as const;
const DRAWDOWN = { width: 1320, height: 230, ticks: 5 } as const;

/** The equity chart, or null for a curve of fewer than 2 points. */
export function equityChart(series: Series): CurveChart | null {
  if (series.count < 2 || series.kept.length < 2) return null;
  const { width, height, ticks } = EQUITY;
  const { low, high } = seriesRange(series.kept);
  const scale = makeScale(width, height, series.count, low, high, ticks);
  const line = pathText(series.kept, scale);
  const bottom = height - FRAME.bottom;
  const last = coord(scale.x(series.count - 1));
  return {
    width,
    height,
    axis: valueAxis(scale, (t, step) => formatShortMoney(t, step)),
    bottom,
    line,
    area: `${line} L${last},${bottom} L${coord(scale.x(0))},${bottom} Z`,
    labels: timeLabels(series.kept, scale),
  };
}

/** The drawdown chart, from its lowest point (at least -0.1 %) up to 0, or null for a
 *  curve of fewer than 2 points. */
export function drawdownChart(series: Series): CurveChart | null {
  if (series.count < 2 || series.kept.length < 2) return null;
  const { width, height, ticks } = DRAWDOWN;
  const low = Math.min(seriesRange(series.kept).low, -0.1);
  const scale = makeScale(width, height, series.count, low, 0, ticks);
  const line = pathText(series.kept, scale);
  const first = series.kept[0];
  const last = series.kept[series.kept.length - 1];
  const zero = coord(scale.y(0));
  return {
    width,
    height,
    axis: valueAxis(scale, (t, step) => `${formatFixedUnsigned(t, decimalsForStep(step, 1))}%`),
    bottom: height - FRAME.bottom,
    line,
    area: `${line} L${coord(scale.x(last.index))},${zero} L${coord(scale.x(first.index))},${zero} Z`,
    labels: timeLabels(series.kept, scale),
  };
}
