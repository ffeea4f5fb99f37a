import type { ExitGroup } from "../../lib/charts/exit_reasons";
import "./charts.css";

/** One row per exit reason: its count as a bar and a number, and its P&L; nothing
 *  without trades. */
export function ExitReasons({ groups }: { groups: readonly ExitGroup[] }) {
  if (groups.length === 0) return null;
  return (
    <div className="breakdown">
      {groups.map((g) => (
        <div className="breakdown-row" key={g.reason}>
          <span className="breakdown-label">{g.label}</span>
          <span className="breakdown-track">
            <span className="breakdown-bar" style={{ width: `${g.share}%` }} />
          </span>
          <span className="breakdown-count">{g.count}</span>
          <span className={g.positive ? "breakdown-pnl pos" : "breakdown-pnl neg"}>{g.pnl}</span>
        </div>
      ))}
    </div>
  );
}
