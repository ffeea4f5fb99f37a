import { describe, expect, it } from "vitest";
import { rowWindow } from "./row_window";

describe("the rendered rows of a long table", () => {
  it.each([
    // count, row height, offset, view height, spare -> first, end
    [10_000, 34, 0, 340, 5, 0, 15],
    [10_000, 34, 3400, 340, 5, 95, 115],
    [10_000, 34, 3417, 340, 5, 95, 116],
    [10_000, 34, 339_966, 340, 5, 9994, 10_000],
    [12, 34, 0, 600, 5, 0, 12],
    [0, 34, 0, 600, 5, 0, 0],
    // Scrolled above the first row (the heading in view) or past the end.
    [100, 34, -30, 340, 2, 0, 12],
    [100, 34, 99_999, 340, 2, 98, 100],
  ])("%d rows of %d px seen from %d over %d px (%d spare): %d to %d", (count, h, offset, view, spare, first, end) =>
    expect(rowWindow(count, h, offset, view, spare)).toEqual({ first, end }),
  );
});
