import { afterEach, describe, expect, it } from "vitest";
import type { HostBridge } from "./bridge";
import * as commands from "./commands";
import type { ChainRequest, StrategySpec, SweepSpec } from "./types";

interface Sent {
  command: string;
  args: unknown;
}

/** A bridge that records what is sent (as the JSON text the host would receive) and lets
 *  the test send channel messages in any order. */
function fakeBridge(answer: (command: string) => Promise<unknown> = () => Promise.resolve(null)) {
  const sent: Sent[] = [];
  const listeners = new Map<number, (index: number, message: unknown) => void>();
  const bridge: HostBridge = {
    invoke(command, args) {
      sent.push({ command, args: JSON.parse(JSON.stringify(args)) });
      return answer(command);
    },
    listen(id, deliver) {
      listeners.set(id, deliver);
      return () => listeners.delete(id);
    },
  };
  window.__QUANDREL_IPC__ = bridge;
  return { sent, listeners };
}

(globalThis as { window?: object }).window ??= {};
afterEach(() => {
  delete window.__QUANDREL_IPC__;
});

const spec = { name: "s" } as StrategySpec;
const sweep = { base: spec, axes: [] } as SweepSpec;
const request = { option_root: "SPXW" } as ChainRequest;
const result = { trades: [] };

describe("the command client", () => {
  it("sends every command by its exact name with its camelCase arguments", async () => {
    const { sent } = fakeBridge();
    const calls: [() => Promise<unknown>, string, unknown][] = [
      [commands.engineVersion, "engine_version", {}],
      [commands.defaultStrategy, "default_strategy", {}],
      [commands.loadedChain, "loaded_chain", {}],
      [commands.savedStrategies, "saved_strategies", {}],
      [() => commands.saveStrategy(spec), "save_strategy", { spec }],
      [() => commands.deleteStrategy("s"), "delete_strategy", { name: "s" }],
      [() => commands.runSyntheticBacktest(spec), "run_synthetic_backtest", { req: { spec } }],
      [() => commands.runLoadedBacktest(spec), "run_loaded_backtest", { spec }],
      [() => commands.exportBacktestCsv("trades", result as never), "export_backtest_csv", { kind: "trades", result }],
      [commands.defaultSweep, "default_sweep", {}],
      [() => commands.runSyntheticSweep(sweep), "run_synthetic_sweep", { req: { sweep } }],
      [() => commands.runLoadedSweep(sweep), "run_loaded_sweep", { sweep }],
      [() => commands.exportSweepCsv(result as never), "export_sweep_csv", { result }],
      [commands.detectTerminal, "detect_terminal", {}],
      [commands.dataSettings, "data_settings", {}],
      [() => commands.saveDatabentoKey(" k "), "save_databento_key", { key: " k " }],
      [commands.clearDatabentoKey, "clear_databento_key", {}],
      [commands.cacheUsage, "cache_usage", {}],
      [
        () => commands.clearCachedSeries({ option_root: "SPXW", interval_minutes: 5 }),
        "clear_cached_series",
        { key: { option_root: "SPXW", interval_minutes: 5 } },
      ],
      [commands.cancelLoad, "cancel_load", {}],
      [
        () =>
          commands.priceOption({
            option_type: "call",
            spot: 100,
            strike: 100,
            years_to_expiry: 1,
            sigma: 0.2,
            rate: 0.05,
            dividend_yield: 0,
          }),
        "price_option",
        {
          req: { option_type: "call", spot: 100, strike: 100, years_to_expiry: 1, sigma: 0.2, rate: 0.05, dividend_yield: 0 },
        },
      ],
    ];
    for (const [run] of calls) await run();
    expect(sent).toEqual(calls.map(([, command, args]) => ({ command, args })));
  });

  it("passes load_chain's progress channel as its channel text and delivers in order, once", async () => {
    let answer!: (v: unknown) => void;
    const { sent, listeners } = fakeBridge(() => new Promise((resolve) => (answer = resolve)));
    const got: unknown[] = [];
    const load = commands.loadChain({ vendor: "cache" }, request, (p) => got.push(p.days_done));

    const args = sent[0].args as { onProgress: string; source: unknown };
    expect(sent[0].command).toBe("load_chain");
    expect(args.source).toEqual({ vendor: "cache" });
    const id = Number(args.onProgress.replace(/^__CHANNEL__:/, ""));
    expect(args.onProgress).toBe(`__CHANNEL__:${id}`);

    const deliver = listeners.get(id)!;
    const progress = (days_done: number) => ({ days_done, days_total: 3, date: 0 });
    deliver(1, progress(1));
    expect(got).toEqual([]); // waits for its predecessor
    deliver(0, progress(0));
    deliver(0, progress(0)); // a repeat is dropped
    deliver(2, progress(2));
    expect(got).toEqual([0, 1, 2]);

    answer({ option_root: "SPXW" });
    await load;
    expect(listeners.has(id)).toBe(false); // detached: late messages are ignored
  });

  it("rejects with the back end's error value unchanged", async () => {
    fakeBridge(() => Promise.reject({ error: "no_chain" }));
    await expect(commands.runLoadedBacktest(spec)).rejects.toEqual({ error: "no_chain" });
  });

  it("rejects, rather than throwing, outside the host", async () => {
    await expect(commands.engineVersion()).rejects.toThrow("not running inside Quandrel");
  });
});
