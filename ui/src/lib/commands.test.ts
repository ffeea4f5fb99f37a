import { afterEach, describe, expect, it } from "vitest";
import type { HostBridge, HostChannel } from "./bridge";
import * as commands from "./commands";
import type { ChainRequest, StrategySpec, SweepSpec } from "./types";

interface Sent {
  command: string;
  args: unknown;
}

/** A bridge that records what is sent (as the JSON text the host would receive) and keeps
 *  the channels the page opened, for the test to send on. */
function fakeBridge(answer: (command: string) => Promise<unknown> = () => Promise.resolve(null)) {
  const sent: Sent[] = [];
  const channels: HostChannel[] = [];
  let nextId = 1;
  class Channel implements HostChannel {
    readonly id = nextId++;
    constructor(public onmessage: ((message: unknown) => void) | null) {
      channels.push(this);
    }
    toJSON() {
      return `__CHANNEL__:${this.id}`;
    }
  }
  const bridge: HostBridge = {
    invoke(command, args) {
      sent.push({ command, args: JSON.parse(JSON.stringify(args)) });
      return answer(command);
    },
    Channel,
  };
  window.__QUANDREL__ = bridge;
  return { sent, channels };
}

(globalThis as { window?: object }).window ??= {};
afterEach(() => {
  delete window.__QUANDREL__;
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
      [commands.appVersion, "plugin:app|version", {}],
      [commands.checkForUpdate, "plugin:updater|check", {}],
      [commands.restart, "plugin:process|restart", {}],
    ];
    for (const [run] of calls) await run();
    expect(sent).toEqual(calls.map(([, command, args]) => ({ command, args })));
  });

  it("passes load_chain's progress channel as its channel text and detaches it after the answer", async () => {
    let answer!: (v: unknown) => void;
    const { sent, channels } = fakeBridge(() => new Promise((resolve) => (answer = resolve)));
    const got: unknown[] = [];
    const load = commands.loadChain({ vendor: "cache" }, request, (p) => got.push(p.days_done));

    const [channel] = channels;
    expect(sent[0]).toEqual({
      command: "load_chain",
      args: { source: { vendor: "cache" }, request, onProgress: `__CHANNEL__:${channel.id}` },
    });
    channel.onmessage?.({ days_done: 0, days_total: 3, date: 0 });
    channel.onmessage?.({ days_done: 1, days_total: 3, date: 0 });
    expect(got).toEqual([0, 1]);

    answer({ option_root: "SPXW" });
    await load;
    expect(channel.onmessage).toBeNull(); // late messages reach nobody
  });

  it("passes the install's event channel as onEvent and detaches it after a failure too", async () => {
    let fail!: (v: unknown) => void;
    const { sent, channels } = fakeBridge(() => new Promise((_, reject) => (fail = reject)));
    const got: unknown[] = [];
    const install = commands.downloadAndInstall((e) => got.push(e.event));

    const [channel] = channels;
    expect(sent[0]).toEqual({
      command: "plugin:updater|download_and_install",
      args: { onEvent: `__CHANNEL__:${channel.id}` },
    });
    channel.onmessage?.({ event: "Started", data: { contentLength: 2000 } });
    channel.onmessage?.({ event: "Progress", data: { chunkLength: 500 } });
    expect(got).toEqual(["Started", "Progress"]);

    fail("The package's signature does not verify.");
    await expect(install).rejects.toBe("The package's signature does not verify.");
    expect(channel.onmessage).toBeNull();
  });

  it("rejects with the back end's error value unchanged", async () => {
    fakeBridge(() => Promise.reject({ error: "no_chain" }));
    await expect(commands.runLoadedBacktest(spec)).rejects.toEqual({ error: "no_chain" });
  });

  it("rejects, rather than throwing, outside the host", async () => {
    await expect(commands.engineVersion()).rejects.toThrow("not running inside Quandrel");
  });
});
