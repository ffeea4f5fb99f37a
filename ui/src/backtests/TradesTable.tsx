import { memo, useLayoutEffect, useMemo, useRef, useState } from "react";
import { rowWindow } from "../lib/row_window";
import { FIRST_TRADES, showAllText, tradeRow, widestTexts } from "../lib/trade_rows";
import type { Trade } from "../lib/types";
import { Toolbar } from "../pieces";

// Every row is this high (backtests.css holds it so, at a row's natural height).
const ROW_HEIGHT = 32;
const COLUMNS = 7;

/** The part of the table's rows that its scrolling ancestor shows: `offset` pixels from the
 *  first row's top (negative while the rows start below the view's top), `height` high. */
interface Seen {
  offset: number;
  height: number;
}

/** The nearest ancestor that scrolls (the shell's content box), or the document's. */
function scrollerOf(element: HTMLElement): HTMLElement {
  for (let e = element.parentElement; e !== null; e = e.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(e).overflowY)) return e;
  }
  return document.scrollingElement as HTMLElement;
}

/** The trades in the result's order: the first 300 until `showAll`, then every one. The
 *  table stands in the page at its full height and scrolls with it, but only the rows in
 *  view (and a view's height of rows either side) are rendered, their texts made as they
 *  come into view, so 2,000 trades cost what one screenful costs. A hidden row holds each
 *  column's widest texts, so the columns are as wide as with every row rendered. */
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
  const widest = useMemo(() => widestTexts(trades, listed), [trades, listed]);
  const body = useRef<HTMLTableSectionElement>(null);
  // Until the table is laid out, the rows from its top down one window's height.
  const [seen, setSeen] = useState<Seen>(() => ({ offset: 0, height: window.innerHeight }));

  useLayoutEffect(() => {
    const rows = body.current!;
    const scroller = scrollerOf(rows);
    const look = () => {
      // A hidden screen has nothing in view (and no boxes); it looks again once shown, as
      // its boxes' sizes change.
      if (rows.getClientRects().length === 0 || scroller.clientHeight === 0) return;
      const offset = scroller.getBoundingClientRect().top + scroller.clientTop - rows.getBoundingClientRect().top;
      const height = scroller.clientHeight;
      setSeen((s) => (s.offset === offset && s.height === height ? s : { offset, height }));
    };
    look();
    scroller.addEventListener("scroll", look, { passive: true });
    // The rows move in the view when the box's size changes, and when what stands above
    // them changes height, which changes the height of every box from them up to it.
    const resized = new ResizeObserver(look);
    for (let e: HTMLElement | null = rows; e !== null && e !== scroller.parentElement; e = e.parentElement) {
      resized.observe(e);
    }
    return () => {
      scroller.removeEventListener("scroll", look);
      resized.disconnect();
    };
  }, []);

  // A view's height of rows more on each side, so that rows scrolled into view are there
  // already while the rows after them are rendered.
  const spare = Math.ceil(seen.height / ROW_HEIGHT);
  const { first, end } = rowWindow(listed, ROW_HEIGHT, seen.offset, seen.height, spare);
  // Made again only when the trades or the rendered rows change, not when the table merely
  // looks again (as it does once laid out) and finds the same rows in view.
  const rows = useMemo(() => {
    const made = [];
    for (let i = first; i < end; i++) {
      const r = tradeRow(trades[i], i);
      made.push(
        <tr key={i} aria-rowindex={i + 2}>
          <td className="rank">{r.rank}</td>
          <td>{r.entry}</td>
          <td>{r.exit}</td>
          <td>{r.reason}</td>
          <td className="num">{r.credit}</td>
          <td className="num">{r.margin}</td>
          <td className={r.profit ? "num pos" : "num neg"}>{r.pnl}</td>
        </tr>,
      );
    }
    return made;
  }, [trades, first, end]);
  return (
    <>
      {/* Rows are counted from the heading's, so a screen reader knows every trade is there. */}
      <table className="trades" aria-rowcount={listed + 1}>
        <thead>
          <tr aria-rowindex={1}>
            <th className="rank">#</th>
            <th>Entry</th>
            <th>Exit</th>
            <th>Reason</th>
            <th className="num">Credit</th>
            <th className="num">Margin</th>
            <th className="num">P&amp;L</th>
          </tr>
        </thead>
        <tbody ref={body}>
          {/* First, so that the heading's rule meets the body as it meets a first row. */}
          {(first > 0 || end < listed) && <WidestRow texts={widest} />}
          {first > 0 && <Spacer rows={first} />}
          {rows}
          {end < listed && <Spacer rows={listed - end} />}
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

/** The room of rows that are not rendered. */
function Spacer({ rows }: { rows: number }) {
  return (
    <tr className="spacer" aria-hidden="true" style={{ height: rows * ROW_HEIGHT }}>
      <td colSpan={COLUMNS} />
    </tr>
  );
}

/** A row of no height and nothing to see whose cells hold each column's widest texts, one
 *  per line, so that the table's columns take the widths every row would give them. */
function WidestRow({ texts }: { texts: readonly (readonly string[])[] }) {
  return (
    <tr className="widest" aria-hidden="true">
      {texts.map((lines, c) => (
        <td key={c} className={c === 0 ? "rank" : c >= 4 ? "num" : undefined}>
          {lines.map((line, l) => (
            <span key={l}>
              {line}
              <br />
            </span>
          ))}
        </td>
      ))}
    </tr>
  );
}
