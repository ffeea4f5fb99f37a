import type { CurveChart } from "../../lib/charts/curves";
import { TimeAxis, ValueAxis } from "./CurveFrame";
import "./charts.css";

/** The equity curve over its gradient-filled area; nothing without a chart. */
export function EquityChart({ chart }: { chart: CurveChart | null }) {
  if (chart === null) return null;
  return (
    <svg className="curve" viewBox={`0 0 ${chart.width} ${chart.height}`} role="img" aria-label="Equity curve">
      <defs>
        <linearGradient id="equityFill" x1="0" y1="0" x2="0" y2="1">
          <stop className="fill-top" offset="0" />
          <stop className="fill-bottom" offset="1" />
        </linearGradient>
      </defs>
      <ValueAxis chart={chart} />
      <path className="equity-area" d={chart.area} />
      <path className="equity" d={chart.line} />
      <TimeAxis chart={chart} />
    </svg>
  );
}
