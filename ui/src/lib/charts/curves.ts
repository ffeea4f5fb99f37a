// The equity and drawdown charts, as geometry: the series of an equity curve (worked out
// once per curve and thinned), the value axis with its labels, the line and area paths and
// the time labels. The components only draw what this returns.

import type { EquityPoint } from "../types";
import { decimalsForStep, distinctLabels, formatFixedUnsigned, SHORT_MONEY_COARSEST, shortMoneyAxis } from "../format";
import { coord, FRAME, makeScale, pathText, plotLeft, seriesRange, type SeriesPoint } from "./frame";
import { keptPositions } from "./thinning";
import { timeLabels, type TimeLabel } from "./time_labels";

export interface AxisLine {
  y: number;
  label: string;
}

export interface CurveChart {
  width: number;
  height: number;
  /** The plot's left edge, as far right as the widest value label needs. */
  left: number;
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

/** The scale of a curve chart and its value axis: the ticks' labels decide how far the
 *  plot starts from the left edge, so that every label stays inside the chart. `label`
 *  writes the ticks from a decimal place on, the place the ticks' distance needs and at
 *  least `least`, one more at a time until neighbouring labels differ. */
function scaleWithAxis(
  size: { width: number; height: number; ticks: number },
  count: number,
  low: number,
  high: number,
  label: (ticks: readonly number[], decimals: number) => string[],
  least: number,
) {
  const { width, height, ticks } = size;
  const plain = makeScale(width, height, count, low, high, ticks);
  const step = plain.span / (ticks - 1);
  const labels = label(plain.ticks, decimalsForStep(step, least));
  const left = plotLeft(labels);
  const scale = makeScale(width, height, count, low, high, ticks, left);
  return { scale, left, axis: scale.ticks.map((t, i) => ({ y: scale.y(t), label: labels[i] })) };
}

const EQUITY = { width: 1320, height: 280, ticks: 7 } as const;
const DRAWDOWN = { width: 1320, height: 230, ticks: 5 } as const;

/** The equity chart, or null for a curve of fewer than 2 points. */
export function equityChart(series: Series): CurveChart | null {
  if (series.count < 2 || series.kept.length < 2) return null;
  const { width, height } = EQUITY;
  const { low, high } = seriesRange(series.kept);
  const { scale, left, axis } = scaleWithAxis(EQUITY, series.count, low, high, shortMoneyAxis, SHORT_MONEY_COARSEST);
  const line = pathText(series.kept, scale);
  const bottom = height - FRAME.bottom;
  const last = coord(scale.x(series.count - 1));
  return {
    width,
    height,
    left,
    axis,
    bottom,
    line,
    area: `${line} L${last},${bottom} L${coord(scale.x(0))},${bottom} Z`,
    labels: timeLabels(series.kept, scale, width),
  };
}

/** The drawdown chart, from its lowest point (at least -0.1 %) up to 0, or null for a
 *  curve of fewer than 2 points. */
export function drawdownChart(series: Series): CurveChart | null {
  if (series.count < 2 || series.kept.length < 2) return null;
  const { width, height } = DRAWDOWN;
  const low = Math.min(seriesRange(series.kept).low, -0.1);
  const percent = (t: number, decimals: number) => `${formatFixedUnsigned(t, Math.min(20, decimals))}%`;
  const { scale, left, axis } = scaleWithAxis(
    DRAWDOWN,
    series.count,
    low,
    0,
    (ticks, decimals) => distinctLabels(ticks, percent, decimals),
    1,
  );
  const line = pathText(series.kept, scale);
  const first = series.kept[0];
  const last = series.kept[series.kept.length - 1];
  const zero = coord(scale.y(0));
  return {
    width,
    height,
    left,
    axis,
    bottom: height - FRAME.bottom,
    line,
    area: `${line} L${coord(scale.x(last.index))},${zero} L${coord(scale.x(first.index))},${zero} Z`,
    labels: timeLabels(series.kept, scale, width),
  };
}
