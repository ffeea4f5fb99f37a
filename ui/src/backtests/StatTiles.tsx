import { memo, type CSSProperties } from "react";
import { statTiles } from "../lib/stats_text";
import type { BacktestStats } from "../lib/types";

/** The advance of one character of a tile's value, in em: the data font is monospaced, 0.6 em
 *  a character, less the value's letter spacing of 0.02 em. */
const VALUE_ADVANCE = 0.58;

/** The eight statistic tiles of a result. Each value carries its width in em, by which the
 *  stylesheet fits it into its tile. */
export const StatTiles = memo(function StatTiles({ stats }: { stats: BacktestStats }) {
  return (
    <div className="stats">
      {statTiles(stats).map((t) => (
        <div className="stat" key={t.label}>
          <span className="muted">{t.label}</span>
          <span
            className={t.tone ? `stat-value ${t.tone}` : "stat-value"}
            style={{ "--width": t.value.length * VALUE_ADVANCE } as CSSProperties}
          >
            {t.value}
          </span>
          <span className={t.tone ? `stat-sub ${t.tone}` : "stat-sub"}>{t.sub}</span>
        </div>
      ))}
    </div>
  );
});
