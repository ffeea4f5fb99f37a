// @vitest-environment happy-dom
// The Backtests screen against stubbed commands, for what the browser tests cannot reach
// without market data: the chain a run goes to follows the shell's chain at the moment of
// the run, a result says when it is from another chain than the one a run would use, a
// failed run keeps the result shown, and the table's first 300 rows. The user
// flows run against the real back end in the browser tests.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { demoStrategy, stats, trade } from "../../test/fixtures";
import type { BacktestResult, ChainSummary } from "../lib/types";

const commands = vi.hoisted(() => ({
  runSyntheticBacktest: vi.fn(),
  runLoadedBacktest: vi.fn(),
  exportBacktestCsv: vi.fn(),
}));
vi.mock("../lib/commands", () => commands);

import { BacktestsScreen } from "./BacktestsScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const spec = demoStrategy();
const chain: ChainSummary = {
  option_root: "SPXW",
  underlying: "SPX",
  bars: 1580,
  quotes: 1_000_000,
  expiries: 20,
  first: { date: 20000, minute_et: 570 },
  last: { date: 20027, minute_et: 960 },
  spot: 5800,
  source: { pulled_from: null, days_cached: 20, days_pulled: 0 },
};

function result(trades: number, total_pnl = 0): BacktestResult {
  return {
    trades: Array.from({ length: trades }, () => trade()),
    equity_curve: [],
    stats: stats({ trades, total_pnl, final_equity: 100_000 + total_pnl }),
  };
}

let host: HTMLDivElement;
let root: Root;
const show = (c: ChainSummary | null) => act(async () => root.render(<BacktestsScreen spec={spec} chain={c} />));
const run = () => act(async () => host.querySelector<HTMLButtonElement>("button.run")!.click());
const tile = (label: string) =>
  [...host.querySelectorAll(".stat")].find((t) => t.children[0].textContent === label)?.children[1].textContent;
// The trades the table lists (it renders only those in view): its rows less the heading.
const rows = () => Number(host.querySelector("table.trades")!.getAttribute("aria-rowcount")) - 1;
const showAll = () => [...host.querySelectorAll("button")].find((b) => b.textContent?.startsWith("Show all"));

beforeEach(() => {
  for (const f of Object.values(commands)) f.mockReset();
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

describe("a run", () => {
  it("goes to the generated chain, then to the loaded one once a chain is loaded", async () => {
    commands.runSyntheticBacktest.mockResolvedValue(result(1, 10));
    commands.runLoadedBacktest.mockResolvedValue(result(2, 20));
    await show(null);
    await run();
    expect(commands.runSyntheticBacktest).toHaveBeenCalledWith(spec);
    expect(tile("Total P&L")).toBe("$10.00");
    await show(chain);
    // The result stands, and says it is from the generated chain.
    expect(tile("Total P&L")).toBe("$10.00");
    expect(host.querySelector("p.error")?.textContent).toBe(
      "This result is from the generated chain. Run again to use SPXW 2024-10-04 → 2024-10-31.",
    );
    await run();
    expect(commands.runLoadedBacktest).toHaveBeenCalledWith(spec);
    expect(commands.runSyntheticBacktest).toHaveBeenCalledTimes(1);
    expect(tile("Total P&L")).toBe("$20.00");
    expect(host.querySelector("p.error")).toBeNull();
    await show(null);
    expect(host.querySelector("p.error")?.textContent).toBe(
      "This result is from SPXW 2024-10-04 → 2024-10-31, which is no longer loaded. Run again to use the generated chain.",
    );
  });

  it("is not sent while the strategy holds a field the run refuses", async () => {
    const refused = { ...spec, exit: { ...spec.exit, stop_loss_pct: -5 } };
    await act(async () => root.render(<BacktestsScreen spec={refused} chain={null} />));
    expect(host.querySelector<HTMLButtonElement>("button.run")!.disabled).toBe(true);
    expect(host.querySelector("p.error")!.textContent).toBe(
      "Stop loss % needs a number above 0. Correct the marked field under Strategies to run.",
    );
    await run();
    expect(commands.runSyntheticBacktest).not.toHaveBeenCalled();
    await show(null);
    expect(host.querySelector<HTMLButtonElement>("button.run")!.disabled).toBe(false);
    expect(host.querySelector("p.error")).toBeNull();
  });

  it("keeps the chain it was sent to when another is loaded while it runs", async () => {
    let answer!: (r: BacktestResult) => void;
    commands.runSyntheticBacktest.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    await show(null);
    await run();
    await show(chain);
    await act(async () => answer(result(1, 10)));
    expect(tile("Total P&L")).toBe("$10.00");
    expect(host.querySelector("p.error")?.textContent).toMatch(/^This result is from the generated chain\./);
  });

  it("that fails shows its sentence and keeps the result before it; the next run clears it", async () => {
    commands.runSyntheticBacktest
      .mockResolvedValueOnce(result(1, 10))
      .mockRejectedValueOnce({ error: "no_data" })
      .mockResolvedValueOnce(result(1, 30));
    await show(null);
    await run();
    await run();
    expect(host.querySelector("p.error")?.textContent).toBe("No market data in the backtest range.");
    expect(tile("Total P&L")).toBe("$10.00");
    await run();
    expect(host.querySelector("p.error")).toBeNull();
    expect(tile("Total P&L")).toBe("$30.00");
  });
});

describe("the trades table", () => {
  it("lists 300 trades whole, the first 300 of 301 until Show all, and every trade from then on", async () => {
    commands.runSyntheticBacktest
      .mockResolvedValueOnce(result(300))
      .mockResolvedValueOnce(result(301))
      .mockResolvedValueOnce(result(302));
    await show(null);
    await run();
    expect([rows(), showAll()]).toEqual([300, undefined]);
    await run();
    expect([rows(), showAll()?.textContent]).toEqual([300, "Show all 301 trades"]);
    await act(async () => showAll()!.click());
    expect([rows(), showAll()]).toEqual([301, undefined]);
    await run();
    expect([rows(), showAll()]).toEqual([302, undefined]);
    // Of those it renders the first, from the top, down to a window's height past the view.
    const ranks = [...host.querySelectorAll("table.trades tbody tr:not([aria-hidden]) td.rank")].map((c) => c.textContent);
    expect(ranks[0]).toBe("1");
    expect(ranks.length).toBeLessThan(302);
  });
});
