import { describe, expect, it } from "vitest";
import { distribution } from "./distribution";

describe("the P&L distribution", () => {
  it("draws nothing without trades", () => expect(distribution([])).toBeNull());

  it("bins every value, the maximum into the last bin rather than a 29th", () => {
    const d = distribution([-100, 0, 180])!;
    const filled = d.bars.map((b) => b.height > 0);
    expect(filled[0]).toBe(true);
    expect(filled[27]).toBe(true);
    expect(filled.filter(Boolean).length).toBe(3);
    expect(d.bars[27].height).toBe(210);
  });

  it("puts equal values into the first bin, with no break-even line and both limits alike", () => {
    const d = distribution([-240.4, -240.4, -240.4])!;
    expect(d.bars[0].height).toBe(210);
    expect(d.bars.slice(1).every((b) => b.height === 0)).toBe(true);
    expect(d.zero).toBeNull();
    expect([d.low, d.high]).toEqual(["-$240", "-$240"]);
  });

  it("colours bars by the side of zero their bin's centre lies on, and marks break even", () => {
    const d = distribution([-1400, 0, 1400])!;
    expect(d.bars[13].positive).toBe(false);
    expect(d.bars[14].positive).toBe(true);
    expect(d.zero).toEqual({ line: 683, label: 683 });
    expect([d.low, d.high]).toEqual(["-$1k", "$1k"]);
  });

  it("draws no break-even line when every trade wins, and every bar is a profit", () => {
    const d = distribution([10, 20, 300])!;
    expect(d.zero).toBeNull();
    expect(d.bars.every((b) => b.positive)).toBe(true);
  });

  it("lays bars out in slots of 1250 / 28 with rounded tops", () => {
    const d = distribution([0, 28])!;
    expect(d.bars[0]).toEqual({ x: 59.5, y: 14, width: 1250 / 28 - 3, height: 210, radius: 4, positive: true });
    expect(d.bars[1]).toMatchObject({ y: 224, height: 0, radius: 0 });
  });

  it.each([
    // The grid sits at whole counts only, each at its own height.
    [9, [0, 5, 9]],
    [2, [0, 1, 2]],
    [1, [0, 1]],
  ])("with a largest bin of %d draws grid lines at %j", (most, counts) => {
    const d = distribution([...Array<number>(most).fill(0), 100])!;
    expect(d.grid.map((g) => g.label)).toEqual(counts.map(String));
    expect(d.grid.map((g) => g.y)).toEqual(counts.map((c) => 14 + (1 - c / most) * 210));
  });
});
