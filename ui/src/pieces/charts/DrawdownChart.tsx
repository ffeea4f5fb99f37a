import type { CurveChart } from "../../lib/charts/curves";
import { TimeAxis, ValueAxis } from "./CurveFrame";
import "./charts.css";

/** The fall below the running peak, as an area under zero; nothing without a chart. */
export function DrawdownChart({ chart }: { chart: CurveChart | null }) {
  if (chart === null) return null;
  return (
    <svg className="curve" viewBox={`0 0 ${chart.width} ${chart.height}`} role="img" aria-label="Drawdown">
      <ValueAxis chart={chart} />
      <path className="underwater" d={chart.area} />
      <path className="underwater-edge" d={chart.line} />
      <TimeAxis chart={chart} />
    </svg>
  );
}
