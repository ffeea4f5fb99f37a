import { memo } from "react";
import { statTiles } from "../lib/stats_text";
import type { BacktestStats } from "../lib/types";

/** The eight statistic tiles of a result. */
export const StatTiles = memo(function StatTiles({ stats }: { stats: BacktestStats }) {
  return (
    <div className="stats">
      {statTiles(stats).map((t) => (
        <div className="stat" key={t.label}>
          <span className="muted">{t.label}</span>
          <span className={t.tone ? `stat-value ${t.tone}` : "stat-value"}>{t.value}</span>
          <span className={t.tone ? `stat-sub ${t.tone}` : "stat-sub"}>{t.sub}</span>
        </div>
      ))}
    </div>
  );
});
