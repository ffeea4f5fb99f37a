import { BREAK_EVEN, type Distribution } from "../../lib/charts/distribution";
import { FRAME } from "../../lib/charts/frame";
import { GridLines } from "./CurveFrame";
import "./charts.css";

/** The trades' P&L in bins, with the break-even line; nothing without trades. */
export function DistributionChart({ chart }: { chart: Distribution | null }) {
  if (chart === null) return null;
  const right = chart.width - FRAME.right;
  const bottom = chart.height - FRAME.bottom;
  const labelY = chart.height - 8;
  return (
    <svg className="curve" viewBox={`0 0 ${chart.width} ${chart.height}`} role="img" aria-label="P&L distribution">
      <GridLines width={chart.width} left={FRAME.left} lines={chart.grid} />
      {chart.bars.map((b, k) => (
        <rect
          key={k}
          className={b.positive ? "bar pos" : "bar neg"}
          x={b.x}
          y={b.y}
          width={b.width}
          height={b.height}
          rx={b.radius}
        />
      ))}
      {chart.zero !== null && (
        <>
          <line className="baseline" x1={chart.zero.line} x2={chart.zero.line} y1={FRAME.top} y2={bottom} />
          <text className="tick" x={chart.zero.label} y={labelY} textAnchor="middle">
            {BREAK_EVEN}
          </text>
        </>
      )}
      <text className="tick" x={FRAME.left} y={labelY} textAnchor="start">
        {chart.low}
      </text>
      <text className="tick" x={right} y={labelY} textAnchor="end">
        {chart.high}
      </text>
    </svg>
  );
}
