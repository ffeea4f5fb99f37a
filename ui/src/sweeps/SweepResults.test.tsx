// @vitest-environment happy-dom
// The results view across results: a hovered cell is forgotten when a new result replaces
// the old one (the pointer resting on the grid fires no new event), while the metric and
// the table choice stay. The user flows run against the real back end in the browser tests.
import { act } from "react";
import { describe, expect, it } from "vitest";
import { stats } from "../../test/fixtures";
import { rootForEachTest } from "../../test/root";
import type { SweepResult } from "../lib/types";
import { SweepResults } from "./SweepResults";

/** A 2 by 2 grid whose runs made the given P&Ls, in combination order. */
function grid(pnls: number[]): SweepResult {
  return {
    axis_labels: ["profit target %", "stop loss %"],
    axis_values: [
      ["25", "50"],
      ["100", "off"],
    ],
    runs: pnls.map((total_pnl, i) => ({
      indices: [Math.floor(i / 2), i % 2],
      stats: stats({ trades: 4, wins: 2, losses: 2, win_rate: 50, total_pnl, profit_factor: 1.1 }),
    })),
  };
}

const root = rootForEachTest();
const show = (result: SweepResult) => root.render(<SweepResults result={result} />);
const detail = () => root.host().querySelector(".detail strong")?.textContent;
const cells = () => [...root.host().querySelectorAll<HTMLElement>(".heatmap .cell")];
const button = (text: string) => [...root.host().querySelectorAll("button")].find((b) => b.textContent === text);

function choose(select: HTMLSelectElement, value: string) {
  act(() => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

describe("the sweep results view", () => {
  it("shows the hovered run, and the best again once the pointer leaves", async () => {
    await show(grid([100, -50, 300, 300]));
    expect(cells().map((c) => c.textContent)).toEqual(["$100", "-$50", "$300", "$300"]);
    // A tie keeps the earlier run.
    expect(cells().map((c) => c.className)).toEqual(["cell", "cell", "cell best", "cell"]);
    expect(detail()).toBe("profit target % 50 · stop loss % 100");
    act(() => cells()[1].dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    expect(detail()).toBe("profit target % 25 · stop loss % off");
    act(() => root.host().querySelector(".heatmap")!.dispatchEvent(new MouseEvent("mouseout", { bubbles: true, relatedTarget: document.body })));
    expect(detail()).toBe("profit target % 50 · stop loss % 100");
  });

  it("forgets the hovered run when a new result arrives, and keeps the metric and table choice", async () => {
    await show(grid([100, -50, 300, 300]));
    act(() => cells()[1].dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    choose(root.host().querySelector<HTMLSelectElement>("select.metric")!, "win_rate");
    await show(grid([900, 1, 2, 3]));
    // Every run wins half its trades: the first is the best of the ties.
    expect(detail()).toBe("profit target % 25 · stop loss % 100");
    expect(root.host().querySelector<HTMLSelectElement>("select.metric")!.value).toBe("win_rate");

    act(() => button("Table")!.click());
    await show(grid([1, 2, 3, 4]));
    expect(root.host().querySelector(".heatmap")).toBeNull();
    expect(root.host().querySelectorAll(".runs tbody tr").length).toBe(4);
    expect(button("Heatmap")).toBeDefined();
  });

  it("lists one axis as a table without the Table/Heatmap choice, with the best run's detail", async () => {
    const result: SweepResult = {
      axis_labels: ["contracts"],
      axis_values: [["1", "2", "3"]],
      runs: [10, 30, 20].map((total_pnl, i) => ({ indices: [i], stats: stats({ total_pnl }) })),
    };
    await show(result);
    expect(button("Table")).toBeUndefined();
    expect([...root.host().querySelectorAll(".runs thead th")].map((th) => th.textContent)).toEqual([
      "contracts",
      "Trades",
      "Win rate",
      "Total P&L",
      "CAGR",
      "Max DD",
      "Peak margin",
      "Profit factor",
    ]);
    expect([...root.host().querySelectorAll(".runs tbody tr")].map((tr) => tr.textContent)).toEqual([
      "10—$100.0%0.0%$0—",
      "20—$300.0%0.0%$0—",
      "30—$200.0%0.0%$0—",
    ]);
    expect(detail()).toBe("contracts 2");
    expect(root.host().querySelector(".toolbar .muted")!.textContent).toBe("3 runs");
  });
});
