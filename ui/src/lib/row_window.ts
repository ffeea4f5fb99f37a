// The rows of a long table that are rendered: those in the scrolled view and a few on each
// side, so a table of 10,000 rows costs what one screenful costs, and scrolling renders
// only the rows that come into view. Every row has the same height.

export interface RowWindow {
  /** The first rendered row. */
  first: number;
  /** One past the last rendered row. */
  end: number;
}

/** The rows to render of `count` rows `rowHeight` high, with the view showing `viewHeight`
 *  pixels from `offset` pixels below the first row's top, and `spare` rows more on each
 *  side. */
export function rowWindow(count: number, rowHeight: number, offset: number, viewHeight: number, spare: number): RowWindow {
  const top = Math.max(0, offset);
  const first = Math.max(0, Math.min(count, Math.floor(top / rowHeight)) - spare);
  const end = Math.min(count, Math.ceil((top + Math.max(0, viewHeight)) / rowHeight) + spare);
  return { first, end: Math.max(first, end) };
}
