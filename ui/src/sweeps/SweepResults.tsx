import { useCallback, useMemo, useState } from "react";
import { metricOf, metricView, METRICS, type MetricKey } from "../lib/sweep_metrics";
import { hasHeatmap, sweepLayout } from "../lib/sweep_layout";
import { runsCountText } from "../lib/sweep_rows";
import type { SweepResult } from "../lib/types";
import { ChoiceSelect, Toolbar } from "../pieces";
import { Heatmap } from "./Heatmap";
import { Legend } from "./Legend";
import { RunDetail } from "./RunDetail";
import { RunsTable } from "./RunsTable";

const METRIC_CHOICES = METRICS.map((m) => [m.key, m.label] as const);

/** A hovered heatmap cell, kept with the result it belongs to: a new result clears it, so
 *  the detail never shows a run of the grid that was replaced. */
interface Hover {
  result: SweepResult;
  run: number;
}

/** The sweep results view: the metric select and the Table/Heatmap choice, a heatmap of
 *  the chosen metric for two axes or the runs table, and the detail of the hovered run or
 *  else the best one. The metric and the table choice stay when a new result arrives. */
export function SweepResults({ result }: { result: SweepResult }) {
  const [metricKey, setMetricKey] = useState<MetricKey>(METRICS[0].key);
  const [tableChosen, setTableChosen] = useState(false);
  const [hover, setHover] = useState<Hover | null>(null);

  const view = useMemo(() => metricView(result, metricOf(metricKey)), [result, metricKey]);
  const layout = useMemo(() => sweepLayout(result, tableChosen), [result, tableChosen]);
  const onHover = useCallback(
    (run: number | null) =>
      setHover((h) => (run === null ? null : h?.result === result && h.run === run ? h : { result, run })),
    [result],
  );

  const hovered = hover?.result === result ? hover.run : -1;
  const shown = hovered >= 0 ? hovered : view.best;
  return (
    <>
      <Toolbar>
        <ChoiceSelect
          className="metric"
          aria-label="Metric"
          value={view.metric.key}
          choices={METRIC_CHOICES}
          onChange={setMetricKey}
        />
        {hasHeatmap(result) && (
          <button type="button" className="toggle" onClick={() => setTableChosen((t) => !t)}>
            {tableChosen ? "Heatmap" : "Table"}
          </button>
        )}
        <span className="muted">{runsCountText(result.runs.length)}</span>
      </Toolbar>
      {layout.kind === "heatmap" ? (
        <>
          <Heatmap layout={layout} view={view} onHover={onHover} />
          <Legend view={view} />
        </>
      ) : (
        <RunsTable result={result} />
      )}
      {shown >= 0 && <RunDetail result={result} run={result.runs[shown]} />}
    </>
  );
}
