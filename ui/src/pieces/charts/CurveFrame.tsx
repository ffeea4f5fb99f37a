import type { CurveChart } from "../../lib/charts/curves";
import { FRAME } from "../../lib/charts/frame";

/** Horizontal grid lines across the plot, each labelled at its left. */
export function GridLines({ width, lines }: { width: number; lines: readonly { y: number; label: string }[] }) {
  return (
    <>
      {lines.map((a, i) => (
        <g key={i}>
          <line className="grid" x1={FRAME.left} x2={width - FRAME.right} y1={a.y} y2={a.y} />
          <text className="tick" x={50} y={a.y + 3.5} textAnchor="end">
            {a.label}
          </text>
        </g>
      ))}
    </>
  );
}

/** The value axis of a curve chart: a grid line and a label per tick, then the bottom line. */
export function ValueAxis({ chart }: { chart: CurveChart }) {
  return (
    <>
      <GridLines width={chart.width} lines={chart.axis} />
      <line className="grid" x1={FRAME.left} x2={chart.width - FRAME.right} y1={chart.bottom} y2={chart.bottom} />
    </>
  );
}

/** The quarter labels under a curve chart. */
export function TimeAxis({ chart }: { chart: CurveChart }) {
  return (
    <>
      {chart.labels.map((l, i) => (
        <text key={i} className="tick" x={l.x} y={chart.height - 8} textAnchor="middle">
          {l.text}
        </text>
      ))}
    </>
  );
}
