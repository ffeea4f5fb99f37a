import { Fragment, memo, type CSSProperties, type MouseEvent } from "react";
import { colourOf } from "../lib/colour_scale";
import type { HeatmapLayout } from "../lib/sweep_layout";
import { metricText, type MetricView } from "../lib/sweep_metrics";

/** The grid of a two-axis sweep: the first axis down, the second across, each cell the
 *  run's value on the metric's colour scale, the best run outlined. Pointing at a cell hands
 *  its run to `onHover`, leaving it hands null. The grid is drawn again only when the
 *  layout, the metric's view or the callback change, never for a hover.
 *
 *  The grid has two columns, the heads of the first axis and the lines of cells; each line
 *  lays out the second axis's columns itself, all lines being equally wide, so the browser
 *  can skip laying out and painting the lines out of view (sweeps.css): a grid of 10,000
 *  cells costs little more than its visible part. */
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
      style={{ "--columns": layout.columns.length } as CSSProperties}
      onMouseOver={over}
      onMouseLeave={() => onHover(null)}
    >
      <div className="axis-corner muted">{layout.corner}</div>
      <div className="heatmap-line">
        {layout.columns.map((text, c) => (
          <div key={c} className="axis-head muted">
            {text}
          </div>
        ))}
      </div>
      {layout.rows.map((text, r) => (
        <Fragment key={r}>
          <div className="axis-head muted">{text}</div>
          <div className="heatmap-line">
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
          </div>
        </Fragment>
      ))}
    </div>
  );
});
