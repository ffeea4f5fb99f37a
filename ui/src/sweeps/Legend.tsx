import { legendOf, type MetricView } from "../lib/sweep_metrics";

/** The heatmap's colour legend: the scale's low end, the ramp, the high end, the metric. */
export function Legend({ view }: { view: MetricView }) {
  const legend = legendOf(view.metric, view.scale);
  return (
    <div className="legend">
      <span>{legend.low}</span>
      <span className="legend-ramp" style={{ background: legend.ramp }} />
      <span>{legend.high}</span>
      <span>{view.metric.label}</span>
    </div>
  );
}
