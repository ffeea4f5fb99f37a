import { cacheRow, sameSeries } from "../lib/cache_rows";
import type { SeriesKey, SeriesUsage } from "../lib/types";
import { Note } from "../pieces";

/** The cached series, one row each with a button that deletes it (no confirmation). */
export function CacheTable({
  usage,
  clearing,
  onClear,
}: {
  usage: readonly SeriesUsage[];
  clearing: SeriesKey | null;
  onClear: (key: SeriesKey) => void;
}) {
  if (usage.length === 0) {
    return (
      <Note>
        Nothing cached yet. History you download is kept on this machine, so loading the same window again costs
        nothing and needs no vendor.
      </Note>
    );
  }
  return (
    <table>
      <thead>
        <tr>
          <th>Series</th>
          <th>Covered</th>
          <th className="num">Days</th>
          <th className="num">Bars</th>
          <th className="num">On disk</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {usage.map((u) => {
          const row = cacheRow(u);
          const mine = clearing !== null && sameSeries(clearing, u.key);
          return (
            <tr key={row.series}>
              <td>{row.series}</td>
              <td>{row.covered}</td>
              <td className="num">{row.days}</td>
              <td className="num">{row.bars}</td>
              <td className="num">{row.onDisk}</td>
              <td className="num">
                <button
                  type="button"
                  className="toggle"
                  aria-label={`Clear ${row.series}`}
                  disabled={clearing !== null}
                  onClick={() => onClear(u.key)}
                >
                  {mine ? "Clearing…" : "Clear"}
                </button>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
