import type { CurveChart } from "../../lib/charts/curves";
import { FRAME, LABEL_GAP } from "../../lib/charts/frame";

/** Horizontal grid lines across the plot from `left`, each labelled at its left. */
export function GridLines({
  width,
  left,
  lines,
}: {
  width: number;
  left: number;
  lines: readonly { y: number; label: string }[];
}) {
  return (
    <>
      {lines.map((a, i) => (
        <g key={i}>
          <line className="grid" x1={left} x2={width - FRAME.right} y1={a.y} y2={a.y} />
          <text className="tick" x={left - LABEL_GAP} y={a.y + 3.5} textAnchor="end">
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
      <GridLines width={chart.width} left={chart.left} lines={chart.axis} />
      <line className="grid" x1={chart.left} x2={chart.width - FRAME.right} y1={chart.bottom} y2={chart.bottom} />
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
