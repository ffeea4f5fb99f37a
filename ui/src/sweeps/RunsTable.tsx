import { memo, useLayoutEffect, useRef, useState } from "react";
import { rowWindow } from "../lib/row_window";
import { PNL_COLUMN, runRow, STAT_HEADINGS } from "../lib/sweep_rows";
import type { SweepResult } from "../lib/types";

// Every row is this high (sweeps.css holds it so), and the box shows at most VIEW_HEIGHT
// pixels of rows (its max-height there).
const ROW_HEIGHT = 34;
const VIEW_HEIGHT = 600;
const SPARE_ROWS = 10;

/** Every run in the result's order, in a box of its own that scrolls under a fixed head.
 *  Only the rows in view (and a few either side) are rendered, so 10,000 runs cost what
 *  one screenful costs, and each row's texts are made only when it comes into view. */
export const RunsTable = memo(function RunsTable({ result }: { result: SweepResult }) {
  const box = useRef<HTMLDivElement>(null);
  const head = useRef<HTMLTableSectionElement>(null);
  const [seen, setSeen] = useState({ offset: 0, height: VIEW_HEIGHT });

  // A new result is shown from its first run.
  useLayoutEffect(() => {
    if (box.current) box.current.scrollTop = 0;
    setSeen({ offset: 0, height: VIEW_HEIGHT });
  }, [result]);

  function scrolled() {
    const b = box.current!;
    setSeen({ offset: b.scrollTop - (head.current?.offsetHeight ?? 0), height: b.clientHeight });
  }

  const count = result.runs.length;
  const { first, end } = rowWindow(count, ROW_HEIGHT, seen.offset, seen.height, SPARE_ROWS);
  const columns = result.axis_labels.length + STAT_HEADINGS.length;
  const rows = [];
  for (let i = first; i < end; i++) {
    const row = runRow(result, result.runs[i]);
    rows.push(
      <tr key={i}>
        {row.axes.map((text, a) => (
          <td key={a}>{text}</td>
        ))}
        {row.stats.map((text, s) => (
          <td key={`s${s}`} className={s === PNL_COLUMN ? (row.profit ? "num pos" : "num neg") : "num"}>
            {text}
          </td>
        ))}
      </tr>,
    );
  }
  return (
    <div className="runs" ref={box} onScroll={scrolled}>
      <table>
        <thead ref={head}>
          <tr>
            {result.axis_labels.map((label, a) => (
              <th key={a}>{label}</th>
            ))}
            {STAT_HEADINGS.map((h) => (
              <th key={h}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {first > 0 && <Spacer rows={first} columns={columns} />}
          {rows}
          {end < count && <Spacer rows={count - end} columns={columns} />}
        </tbody>
      </table>
    </div>
  );
});

/** The room of rows that are not rendered. */
function Spacer({ rows, columns }: { rows: number; columns: number }) {
  return (
    <tr className="spacer" aria-hidden="true" style={{ height: rows * ROW_HEIGHT }}>
      <td colSpan={columns} />
    </tr>
  );
}
