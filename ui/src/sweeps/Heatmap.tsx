import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type MouseEvent } from "react";
import { colourOf } from "../lib/colour_scale";
import { gridWindow, heatmapRows, type GridWindow, type HeatmapLayout } from "../lib/sweep_layout";
import { metricText, type MetricView } from "../lib/sweep_metrics";

/** The grid of a two-axis sweep: the first axis down, the second across, each cell the
 *  run's value on the metric's colour scale, the best run outlined. Pointing at a cell hands
 *  its run to `onHover`, leaving it hands null. The grid is drawn again only when the
 *  layout, the metric's view, the callback or the part in view change, never for a hover.
 *
 *  Only the rows and columns in view are drawn (and a few beside), heads and cells alike:
 *  a grid of 10,000 cells costs what its visible part costs, whatever its shape. The rows
 *  out of view stand as one track before and one after those drawn, as high as they would
 *  be; every column keeps its track, drawn or not, so the columns share the width as the
 *  whole grid would. The heads' column is held at the width of the longest row text, so
 *  the rows coming into view never move the columns. */
export const Heatmap = memo(function Heatmap({
  layout,
  view,
  onHover,
}: {
  layout: HeatmapLayout;
  view: MetricView;
  onHover: (run: number | null) => void;
}) {
  const { metric, values, scale, best } = view;
  const grid = useRef<HTMLDivElement>(null);
  // Null until the grid has been laid out once: the first layout draws the first cell alone,
  // which is enough to measure a row and a column by.
  const [drawn, setDrawn] = useState<Drawn | null>(null);

  const measure = useCallback(() => {
    const box = grid.current;
    if (box === null || box.closest("[hidden]") !== null) return;
    const next = inView(box, layout);
    setDrawn((d) => (d !== null && sameDrawn(d, next) ? d : next));
  }, [layout]);

  // After every drawing: what is drawn sets the grid's size, and so what is in view, until
  // the two agree (the first cell, then the grid at its whole size, then the rows in view).
  useLayoutEffect(measure);
  useEffect(() => {
    const box = grid.current!;
    let frame = 0;
    const later = () => {
      if (frame === 0) frame = requestAnimationFrame(() => ((frame = 0), measure()));
    };
    // Any scroll can move the grid: the page's, or the grid's own in its box.
    document.addEventListener("scroll", later, { capture: true, passive: true });
    // A resize, and the screen being shown again after another tab.
    const resized = new ResizeObserver(later);
    resized.observe(box);
    return () => {
      document.removeEventListener("scroll", later, { capture: true });
      resized.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [measure]);

  // One listener for the whole grid rather than two per cell.
  const over = (e: MouseEvent) => {
    const cell = (e.target as Element).closest<HTMLElement>("[data-run]");
    onHover(cell === null ? null : Number(cell.dataset.run));
  };

  // A window kept from a larger grid is put right before the paint; until then it is cut.
  const shown = drawn?.window ?? FIRST_CELL;
  const rows = cut(shown.rows, layout.rows.length);
  const columns = cut(shown.columns, layout.columns.length);
  // Before the first measure no row's height is known: the rows after the first stand for
  // nothing yet.
  const tracks = heatmapRows(drawn === null ? rows.end : layout.rows.length, rows, drawn?.pitch ?? 0, drawn?.gap ?? 0);

  const children = [];
  for (let c = columns.first; c < columns.end; c++) {
    children.push(
      <div key={`c${c}`} className="axis-head column-head muted" data-column={c} style={{ gridRow: 1, gridColumn: c + 2 }}>
        {layout.columns[c]}
      </div>,
    );
  }
  for (let r = rows.first; r < rows.end; r++) {
    const row = tracks.line(r);
    children.push(
      <div key={`r${r}`} className="axis-head row-head muted" data-row={r} style={{ gridRow: row, gridColumn: 1 }}>
        {layout.rows[r]}
      </div>,
    );
    for (let c = columns.first; c < columns.end; c++) {
      const run = layout.runAt(r, c);
      const value = run === -1 ? null : values[run];
      children.push(
        <div
          key={`${r}.${c}`}
          className={run !== -1 && run === best ? "cell best" : "cell"}
          data-run={run === -1 ? undefined : run}
          style={{ gridRow: row, gridColumn: c + 2, background: colourOf(value, scale, metric.higherIsBetter) }}
        >
          {metricText(metric, value)}
        </div>,
      );
    }
  }
  return (
    <div
      ref={grid}
      className="heatmap"
      style={{ "--columns": layout.columns.length, gridTemplateRows: tracks.template } as CSSProperties}
      onMouseOver={over}
      onMouseLeave={() => onHover(null)}
    >
      <div className="axis-corner muted" style={{ gridRow: 1, gridColumn: 1 }}>
        {layout.corner}
      </div>
      <div className="axis-head" aria-hidden="true" style={{ gridRow: 1, gridColumn: 1, visibility: "hidden" }}>
        {layout.widestRow}
      </div>
      {children}
    </div>
  );
});

/** What the grid draws: its rows and columns in view, and how far apart its rows stand
 *  (a row's height and the gap under it) and the gap between them. */
interface Drawn {
  window: GridWindow;
  pitch: number;
  gap: number;
}

const FIRST_CELL: GridWindow = { rows: { first: 0, end: 1 }, columns: { first: 0, end: 1 } };

function cut(w: GridWindow["rows"], count: number): GridWindow["rows"] {
  const end = Math.min(w.end, count);
  return { first: Math.min(w.first, end), end };
}

/** The rows and columns of the grid in view (the part of its scroll box inside the window),
 *  from where a drawn row head and column head lie: rows and columns are evenly spaced, and
 *  the heads held at the box's edges move only along them, so a row head's top and a column
 *  head's left are where their row and column lie. A grid that reports no size at all is
 *  drawn whole. */
function inView(box: HTMLElement, layout: HeatmapLayout): Drawn {
  const rows = layout.rows.length;
  const columns = layout.columns.length;
  const grid = box.getBoundingClientRect();
  const row = box.querySelector<HTMLElement>(":scope > [data-row]");
  const column = box.querySelector<HTMLElement>(":scope > [data-column]");
  if ((grid.width === 0 && grid.height === 0) || row === null || column === null) {
    return { window: { rows: { first: 0, end: rows }, columns: { first: 0, end: columns } }, pitch: 0, gap: 0 };
  }
  const style = getComputedStyle(box);
  const gap = parseFloat(style.rowGap) || 0;
  const r = row.getBoundingClientRect();
  const c = column.getBoundingClientRect();
  const pitch = r.height + gap;
  const columnPitch = c.width + (parseFloat(style.columnGap) || 0);
  const page = document.documentElement;
  const window = gridWindow({
    rows: { count: rows, start: r.top - Number(row.dataset.row) * pitch, pitch },
    columns: { count: columns, start: c.left - Number(column.dataset.column) * columnPitch, pitch: columnPitch },
    view: {
      top: Math.max(grid.top, 0),
      bottom: Math.min(grid.bottom, page.clientHeight),
      left: Math.max(grid.left, 0),
      right: Math.min(grid.right, page.clientWidth),
    },
  });
  return { window, pitch, gap };
}

function sameDrawn(a: Drawn, b: Drawn): boolean {
  return (
    a.window.rows.first === b.window.rows.first &&
    a.window.rows.end === b.window.rows.end &&
    a.window.columns.first === b.window.columns.first &&
    a.window.columns.end === b.window.columns.end &&
    // A row measured again may differ in its last fraction of a pixel.
    Math.abs(a.pitch - b.pitch) < 0.01 &&
    a.gap === b.gap
  );
}
