import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type MouseEvent } from "react";
import { colourOf } from "../lib/colour_scale";
import { gridWindow, type GridWindow, type HeatmapLayout } from "../lib/sweep_layout";
import { metricText, type MetricView } from "../lib/sweep_metrics";

/** The grid of a two-axis sweep: the first axis down, the second across, each cell the
 *  run's value on the metric's colour scale, the best run outlined. Pointing at a cell hands
 *  its run to `onHover`, leaving it hands null. The grid is drawn again only when the
 *  layout, the metric's view, the callback or the part in view change, never for a hover.
 *
 *  Every head of both axes is drawn, but the cells only where they are in view (and a few
 *  rows and columns beside): a grid of 10,000 cells costs what its visible part costs. A
 *  row out of view holds one filler in a cell's place, as high as a cell and as wide as the
 *  row, so the grid keeps its size and every row stays where it would be. The columns share
 *  the width whatever their content, so no cell drawn or left out moves another. */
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
  // Null until the grid has been laid out once: the first layout draws the heads alone.
  const [shown, setShown] = useState<GridWindow | null>(null);

  const measure = useCallback(() => {
    const box = grid.current;
    if (box === null || box.closest("[hidden]") !== null) return;
    const next = inView(box, layout.rows.length, layout.columns.length);
    setShown((s) => (s !== null && sameWindow(s, next) ? s : next));
  }, [layout]);

  useLayoutEffect(measure, [measure]);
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

  const children = [];
  for (let r = 0; r < layout.rows.length; r++) {
    const row = r + 2;
    children.push(
      <div key={`r${r}`} className="axis-head row-head muted" style={{ gridRow: row, gridColumn: 1 }}>
        {layout.rows[r]}
      </div>,
    );
    if (shown === null || r < shown.rows.first || r >= shown.rows.end) {
      children.push(<div key={`f${r}`} className="heatmap-filler" aria-hidden="true" style={{ gridRow: row }} />);
      continue;
    }
    // A window kept from a larger grid is put right before the paint; until then it is cut.
    const end = Math.min(shown.columns.end, layout.columns.length);
    for (let c = shown.columns.first; c < end; c++) {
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
      style={{ "--columns": layout.columns.length } as CSSProperties}
      onMouseOver={over}
      onMouseLeave={() => onHover(null)}
    >
      <div className="axis-corner muted" style={{ gridRow: 1, gridColumn: 1 }}>
        {layout.corner}
      </div>
      {layout.columns.map((text, c) => (
        <div key={`c${c}`} className="axis-head column-head muted" style={{ gridRow: 1, gridColumn: c + 2 }}>
          {text}
        </div>
      ))}
      {children}
    </div>
  );
});

/** The rows and columns of the grid in view (the part of its scroll box inside the window),
 *  from where its heads are laid out (rows and columns are evenly spaced; the heads held at
 *  the box's edges move only along them, so a row head's top and a column head's left are
 *  where their row and column lie). A grid that reports no size at all is drawn whole. */
function inView(box: HTMLElement, rows: number, columns: number): GridWindow {
  const grid = box.getBoundingClientRect();
  if (grid.width === 0 && grid.height === 0) {
    return { rows: { first: 0, end: rows }, columns: { first: 0, end: columns } };
  }
  // The heads in document order: the second axis's, then the first axis's.
  const heads = box.querySelectorAll(":scope > .axis-head");
  const at = (i: number) => heads[i]?.getBoundingClientRect();
  const [column0, column1, row0, row1] = [at(0), at(1), at(columns), at(columns + 1)];
  const page = document.documentElement;
  return gridWindow({
    rows: axisSpan(rows, row0?.top, row1?.top, row0?.height),
    columns: axisSpan(columns, column0?.left, column1?.left, column0?.width),
    view: {
      top: Math.max(grid.top, 0),
      bottom: Math.min(grid.bottom, page.clientHeight),
      left: Math.max(grid.left, 0),
      right: Math.min(grid.right, page.clientWidth),
    },
  });
}

/** Where the first of `count` evenly spaced heads starts and how far apart they are. */
function axisSpan(count: number, first = 0, second: number | undefined, size = 0) {
  const pitch = count > 1 && second !== undefined ? second - first : size;
  return { count, start: first, pitch };
}

function sameWindow(a: GridWindow, b: GridWindow): boolean {
  return (
    a.rows.first === b.rows.first &&
    a.rows.end === b.rows.end &&
    a.columns.first === b.columns.first &&
    a.columns.end === b.columns.end
  );
}
