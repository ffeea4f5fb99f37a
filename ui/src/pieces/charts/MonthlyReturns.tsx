import { MONTH_HEADS, type MonthsRow } from "../../lib/charts/monthly";
import "./charts.css";

/** A grid of years by months, each month tinted by its return; nothing without a grid. */
export function MonthlyReturns({ rows }: { rows: readonly MonthsRow[] | null }) {
  if (rows === null) return null;
  return (
    <div className="months">
      <div className="months-head" />
      {MONTH_HEADS.map((m) => (
        <div className="months-head" key={m}>
          {m}
        </div>
      ))}
      {rows.map((row) => [
        <div className="months-head" key={row.year}>
          {row.year}
        </div>,
        ...row.cells.map((c, month) =>
          c === null ? (
            <div className="month empty" key={`${row.year}-${month}`} />
          ) : (
            <div className="month" key={`${row.year}-${month}`} title={c.title} style={{ background: c.background }}>
              {c.text}
            </div>
          ),
        ),
      ])}
    </div>
  );
}
