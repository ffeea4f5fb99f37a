import { memo, useMemo } from "react";
import { FIRST_TRADES, showAllText, tradeRow } from "../lib/trade_rows";
import type { Trade } from "../lib/types";
import { Toolbar } from "../pieces";

/** The trades in the result's order: the first 300 until `showAll`, then every one. The
 *  rows are rebuilt only when the list of trades (or that choice) changes. */
export const TradesTable = memo(function TradesTable({
  trades,
  showAll,
  onShowAll,
}: {
  trades: readonly Trade[];
  showAll: boolean;
  onShowAll: () => void;
}) {
  const listed = showAll ? trades.length : Math.min(trades.length, FIRST_TRADES);
  const rows = useMemo(() => trades.slice(0, listed).map(tradeRow), [trades, listed]);
  return (
    <>
      <table className="trades">
        <thead>
          <tr>
            <th className="rank">#</th>
            <th>Entry</th>
            <th>Exit</th>
            <th>Reason</th>
            <th className="num">Credit</th>
            <th className="num">Margin</th>
            <th className="num">P&amp;L</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.rank}>
              <td className="rank">{r.rank}</td>
              <td>{r.entry}</td>
              <td>{r.exit}</td>
              <td>{r.reason}</td>
              <td className="num">{r.credit}</td>
              <td className="num">{r.margin}</td>
              <td className={r.profit ? "num pos" : "num neg"}>{r.pnl}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {listed < trades.length && (
        <Toolbar>
          <button type="button" className="toggle" onClick={onShowAll}>
            {showAllText(trades.length)}
          </button>
        </Toolbar>
      )}
    </>
  );
});
