import { cacheRow, sameSeries } from "../lib/cache_rows";
import type { SeriesKey, SeriesUsage } from "../lib/types";
import { Note } from "../pieces";

/** The cached series, one row each with a button that deletes it (no confirmation). While a
 *  load runs nothing can be cleared: the load may be storing days of any series, and the
 *  table shows what it stored only once it has ended. */
export function CacheTable({
  usage,
  clearing,
  loading,
  onClear,
}: {
  usage: readonly SeriesUsage[];
  clearing: SeriesKey | null;
  loading: boolean;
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
    <>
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
                    disabled={clearing !== null || loading}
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
      {loading && (
        <Note>A series can be cleared once the load has ended and this table shows what it stored.</Note>
      )}
    </>
  );
}
