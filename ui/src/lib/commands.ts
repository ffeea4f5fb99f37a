// The command client: one function per command of the back end, each sending the exact
// command name with its camelCase arguments and giving back the typed answer. A renamed
// member or command breaks the build here rather than the user's call. No function
// retries, times out or caches; a failure rejects with the error value, which the caller
// turns into a sentence with errorSentence.

import { hostBridge, type HostBridge } from "./bridge";
import type {
  BacktestCsv,
  BacktestResult,
  ChainRequest,
  ChainSource,
  ChainSummary,
  DataSettings,
  DownloadEvent,
  LoadProgress,
  PriceRequest,
  PriceResult,
  SeriesKey,
  SeriesUsage,
  StrategySpec,
  SweepResult,
  SweepSpec,
  TerminalVersion,
  UpdateOffer,
} from "./types";

function bridge(): HostBridge {
  const found = hostBridge();
  if (!found) throw new Error("The page is not running inside Quandrel.");
  return found;
}

function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().invoke(command, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

export const engineVersion = () => call<string>("engine_version");
export const defaultStrategy = () => call<StrategySpec>("default_strategy");
export const loadedChain = () => call<ChainSummary | null>("loaded_chain");

export const savedStrategies = () => call<StrategySpec[]>("saved_strategies");
export const saveStrategy = (spec: StrategySpec) => call<StrategySpec[]>("save_strategy", { spec });
export const deleteStrategy = (name: string) => call<StrategySpec[]>("delete_strategy", { name });

/** A backtest on a generated chain, with the back end's default synthetic settings. */
export const runSyntheticBacktest = (spec: StrategySpec) =>
  call<BacktestResult>("run_synthetic_backtest", { req: { spec } });
export const runLoadedBacktest = (spec: StrategySpec) =>
  call<BacktestResult>("run_loaded_backtest", { spec });
/** The saved file's path, or null when the user dismissed the save dialog. */
export const exportBacktestCsv = (kind: BacktestCsv, result: BacktestResult) =>
  call<string | null>("export_backtest_csv", { kind, result });

export const defaultSweep = () => call<SweepSpec>("default_sweep");
/** A sweep on a generated chain, with the back end's default synthetic settings. */
export const runSyntheticSweep = (sweep: SweepSpec) =>
  call<SweepResult>("run_synthetic_sweep", { req: { sweep } });
export const runLoadedSweep = (sweep: SweepSpec) => call<SweepResult>("run_loaded_sweep", { sweep });
export const exportSweepCsv = (result: SweepResult) =>
  call<string | null>("export_sweep_csv", { result });

export const detectTerminal = () => call<TerminalVersion | null>("detect_terminal");
export const dataSettings = () => call<DataSettings>("data_settings");
export const saveDatabentoKey = (key: string) => call<DataSettings>("save_databento_key", { key });
export const clearDatabentoKey = () => call<DataSettings>("clear_databento_key");
export const cacheUsage = () => call<SeriesUsage[]>("cache_usage");
export const clearCachedSeries = (key: SeriesKey) =>
  call<SeriesUsage[]>("clear_cached_series", { key });

/** Sends a command that carries an ordered channel as the argument `name`: `onMessage`
 *  receives its messages in order, and none after the command has answered (the channel
 *  is detached then). */
async function callWithChannel<T, M>(
  command: string,
  name: string,
  args: Record<string, unknown>,
  onMessage?: (message: M) => void,
): Promise<T> {
  const channel = new (bridge().Channel)((m) => onMessage?.(m as M));
  try {
    return await call<T>(command, { ...args, [name]: channel });
  } finally {
    channel.onmessage = null;
  }
}

/** Loads a chain; `onProgress` receives the load's progress messages in order. */
export const loadChain = (
  source: ChainSource,
  request: ChainRequest,
  onProgress?: (progress: LoadProgress) => void,
) => callWithChannel<ChainSummary, LoadProgress>("load_chain", "onProgress", { source, request }, onProgress);
export const cancelLoad = () => call<null>("cancel_load");

export const priceOption = (req: PriceRequest) => call<PriceResult>("price_option", { req });

// The host's own facilities (platform/ipc/plugin.h names them and what the page may call).
// Their failures are plain texts: one sentence the page shows as it stands.

/** The running application's version, "1.0.6" for this release. */
export const appVersion = () => call<string>("plugin:app|version");
/** The update the release manifest offers, or null when nothing newer is offered. */
export const checkForUpdate = () => call<UpdateOffer | null>("plugin:updater|check");
/** Downloads, verifies and installs the update the last check offered, its progress
 *  events on `onEvent` in order; answers once the new program is in place. */
export const downloadAndInstall = (onEvent: (event: DownloadEvent) => void) =>
  callWithChannel<null, DownloadEvent>("plugin:updater|download_and_install", "onEvent", {}, onEvent);
/** Relaunches the installed program; the host quits once the new one has started. */
export const restart = () => call<null>("plugin:process|restart");
