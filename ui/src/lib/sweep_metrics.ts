// The metrics a sweep's runs are compared by: what each reads of a run's statistics, how
// its values are written, which direction is better, and the best run.
//
// Some runs have no value: a run without margin has no return on margin, and a run without
// a decided trade (no win and no loss) has no win rate, rather than a rate of 0 that would
// shade it as the worst. A run with wins and no losses has no profit factor as a number but
// the best one there is: it reads as +Infinity, ranks above every number and is written
// "no losses"; a run without wins or losses has none.

import { rampBackground, scaleOf, type Scale } from "./colour_scale";
import { formatDollars, formatFixedUnsigned } from "./format";
import { MISSING } from "./stats_text";
import type { BacktestStats, SweepResult } from "./types";

export type MetricKey = "total_pnl" | "cagr" | "return_on_margin" | "profit_factor" | "win_rate" | "max_drawdown_pct";

export interface Metric {
  key: MetricKey;
  label: string;
  /** The value that divides good from bad, or null when every value lies on one side. */
  midpoint: number | null;
  higherIsBetter: boolean;
  /** The run's value, null when it has none. */
  read: (stats: BacktestStats) => number | null;
  format: (value: number) => string;
}

const percent = (digits: number) => (v: number) => `${formatFixedUnsigned(v, digits)}%`;

/** The metrics in the order of the metric select; the first is chosen at first. */
export const METRICS: readonly Metric[] = [
  { key: "total_pnl", label: "Total P&L", midpoint: 0, higherIsBetter: true, read: (s) => s.total_pnl, format: formatDollars },
  { key: "cagr", label: "CAGR", midpoint: 0, higherIsBetter: true, read: (s) => s.cagr, format: percent(1) },
  {
    key: "return_on_margin",
    label: "Return on margin",
    midpoint: 0,
    higherIsBetter: true,
    read: (s) => (s.max_margin_used > 0 ? (s.total_pnl / s.max_margin_used) * 100 : null),
    format: percent(0),
  },
  {
    key: "profit_factor",
    label: "Profit factor",
    midpoint: 1,
    higherIsBetter: true,
    read: (s) => s.profit_factor ?? (s.wins > 0 ? Infinity : null),
    format: (v) => (v === Infinity ? "no losses" : v.toFixed(2)),
  },
  {
    key: "win_rate",
    label: "Win rate",
    midpoint: null,
    higherIsBetter: true,
    read: (s) => (s.wins + s.losses > 0 ? s.win_rate : null),
    format: percent(0),
  },
  {
    key: "max_drawdown_pct",
    label: "Max drawdown",
    midpoint: null,
    higherIsBetter: false,
    read: (s) => s.max_drawdown_pct,
    format: percent(1),
  },
];

/** The metric of a key; an unknown key falls back to the first metric. */
export function metricOf(key: string): Metric {
  return METRICS.find((m) => m.key === key) ?? METRICS[0];
}

/** The metric's value text, or "—" for none. */
export function metricText(metric: Metric, value: number | null): string {
  return value === null ? MISSING : metric.format(value);
}

/** The first run with the best value: a later run replaces it only when strictly better,
 *  so ties keep the earliest; runs without a value are skipped. -1 when none has one. */
export function bestRun(values: readonly (number | null)[], higherIsBetter: boolean): number {
  let best = -1;
  for (let i = 0; i < values.length; i++) {
    const v = values[i];
    if (v === null) continue;
    if (best === -1 || (higherIsBetter ? v > values[best]! : v < values[best]!)) best = i;
  }
  return best;
}

export interface Legend {
  low: string;
  high: string;
  ramp: string;
}

/** The legend under a heatmap: the scale's ends in the metric's format (from the midpoint
 *  itself for a metric without one) and the ramp between them. */
export function legendOf(metric: Metric, scale: Scale): Legend {
  const low = metric.midpoint === null ? scale.midpoint : scale.midpoint - scale.extent;
  return {
    low: metric.format(low),
    high: metric.format(scale.midpoint + scale.extent),
    ramp: rampBackground(metric.midpoint !== null, metric.higherIsBetter),
  };
}

/** Everything the view shows of one metric over one result, worked out once. */
export interface MetricView {
  metric: Metric;
  /** Per run, in the result's order. */
  values: (number | null)[];
  scale: Scale;
  /** The best run's position in `runs`, or -1. */
  best: number;
}

export function metricView(result: SweepResult, metric: Metric): MetricView {
  const values = result.runs.map((r) => metric.read(r.stats));
  return {
    metric,
    values,
    scale: scaleOf(values, metric.midpoint),
    best: bestRun(values, metric.higherIsBetter),
  };
}
