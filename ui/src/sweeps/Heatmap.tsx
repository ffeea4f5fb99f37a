import { Fragment, memo, type MouseEvent } from "react";
import { colourOf } from "../lib/colour_scale";
import type { HeatmapLayout } from "../lib/sweep_layout";
import { metricText, type MetricView } from "../lib/sweep_metrics";

/** The grid of a two-axis sweep: the first axis down, the second across, each cell the
 *  run's value on the metric's colour scale, the best run outlined. Pointing at a cell hands
 *  its run to `onHover`, leaving it hands null. The grid is drawn again only when the
 *  layout, the metric's view or the callback change, never for a hover. */
export const Heatmap = memo(function Heatmap({
  layout,
  view,
  onHover,
}: {
  layout: HeatmapLayout;
  view: MetricView;
  onHover: (run: number | null) => void;
}) {
  const { metric, values, scale, best } = view;
  // One listener for the whole grid rather than two per cell: a grid of 10,000 cells.
  const over = (e: MouseEvent) => {
    const cell = (e.target as Element).closest<HTMLElement>("[data-run]");
    onHover(cell === null ? null : Number(cell.dataset.run));
  };
  return (
    <div
      className="heatmap"
      style={{ gridTemplateColumns: `auto repeat(${layout.columns.length}, minmax(72px, 1fr))` }}
      onMouseOver={over}
      onMouseLeave={() => onHover(null)}
    >
      <div className="axis-corner muted">{layout.corner}</div>
      {layout.columns.map((text, c) => (
        <div key={c} className="axis-head muted">
          {text}
        </div>
      ))}
      {layout.rows.map((text, r) => (
        <Fragment key={r}>
          <div className="axis-head muted">{text}</div>
          {layout.columns.map((_, c) => {
            const run = layout.runAt(r, c);
            const value = run === -1 ? null : values[run];
            return (
              <div
                key={c}
                className={run !== -1 && run === best ? "cell best" : "cell"}
                data-run={run === -1 ? undefined : run}
                style={{ background: colourOf(value, scale, metric.higherIsBetter) }}
              >
                {metricText(metric, value)}
              </div>
            );
          })}
        </Fragment>
      ))}
    </div>
  );
});
