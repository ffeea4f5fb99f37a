// The back end's JSON forms as the page receives and sends them, member for member and in
// the back end's member order. The strategy editor compares strategies by their JSON text,
// so a value the page builds must list its members in the order written here.

export type OptionType = "call" | "put";
export type Side = "long" | "short";
export type DayNumber = number; // days since 1970-01-01 (UTC)

export type StrikeSelector =
  | { mode: "delta"; value: number }
  | { mode: "offset_pct"; value: number }
  | { mode: "absolute"; value: number };

export interface LegSpec {
  option_type: OptionType;
  side: Side;
  quantity: number;
  strike: StrikeSelector;
  dte_override: number | null;
}

export type EntryFrequency =
  | { mode: "daily" }
  | { mode: "every_n_days"; value: number }
  | { mode: "on_exit" };

export interface EntrySpec {
  dte: number;
  time_et: string;
  frequency: EntryFrequency;
  max_concurrent: number;
}

export interface ExitSpec {
  profit_target_pct: number | null;
  stop_loss_pct: number | null;
  time_et: string | null;
  at_dte: number | null;
  max_days_in_trade: number | null;
}

export type Sizing =
  | { mode: "contracts"; value: number }
  | { mode: "percent_of_capital"; value: number };

export type MarginModel = "index" | "equity" | "cash";
export type Settlement = "pm" | "am";

export interface BacktestConfig {
  starting_capital: number;
  commission_per_contract: number;
  slippage: number;
  contract_multiplier: number;
  margin_model: MarginModel;
  settlement: Settlement;
}

export interface StrategySpec {
  name: string;
  underlying: string;
  legs: LegSpec[];
  entry: EntrySpec;
  exit: ExitSpec;
  sizing: Sizing;
  config: BacktestConfig;
}

export interface Timestamp {
  date: DayNumber;
  minute_et: number;
}

export type ExitReason =
  | "profit_target"
  | "stop_loss"
  | "time_of_day"
  | "dte"
  | "max_days"
  | "expiry"
  | "end_of_data";

export interface TradeLeg {
  option_type: OptionType;
  side: Side;
  quantity: number;
  strike: number;
  expiry: DayNumber;
  entry_price: number;
  exit_price: number;
}

export interface Trade {
  entry_time: Timestamp;
  exit_time: Timestamp;
  exit_second: number;
  reason: ExitReason;
  entry_value: number;
  exit_value: number;
  commissions: number;
  pnl: number;
  margin: number;
  legs: TradeLeg[];
}

export interface EquityPoint {
  time: Timestamp;
  equity: number;
}

export interface BacktestStats {
  trades: number;
  wins: number;
  losses: number;
  win_rate: number;
  total_pnl: number;
  final_equity: number;
  avg_win: number;
  avg_loss: number;
  profit_factor: number | null;
  max_drawdown: number;
  max_drawdown_pct: number;
  cagr: number;
  max_margin_used: number;
  max_margin_pct: number;
  skipped_entries: number;
}

export interface BacktestResult {
  trades: Trade[];
  equity_curve: EquityPoint[];
  stats: BacktestStats;
}

export type SweepAxis =
  | { axis: "entry_dte"; values: number[] }
  | { axis: "entry_time"; values: string[] }
  | { axis: "profit_target_pct"; values: (number | null)[] }
  | { axis: "stop_loss_pct"; values: (number | null)[] }
  | { axis: "exit_time"; values: (string | null)[] }
  | { axis: "exit_at_dte"; values: (number | null)[] }
  | { axis: "max_days_in_trade"; values: (number | null)[] }
  | { axis: "contracts"; values: number[] }
  | { axis: "percent_of_capital"; values: number[] }
  | { axis: "leg_strike"; leg: number; values: number[] };

export interface SweepSpec {
  base: StrategySpec;
  axes: SweepAxis[];
}

export interface SweepRun {
  indices: number[];
  stats: BacktestStats;
}

export interface SweepResult {
  axis_labels: string[];
  axis_values: string[][];
  runs: SweepRun[];
}

export type Vendor = { vendor: "theta"; version: "v2" | "v3" } | { vendor: "databento" };

export type ChainSource = Vendor | { vendor: "cache" };

export interface LoadSource {
  pulled_from: Vendor | null;
  days_cached: number;
  days_pulled: number;
}

export interface ChainSummary {
  option_root: string;
  underlying: string;
  bars: number;
  quotes: number;
  expiries: number;
  first: Timestamp | null;
  last: Timestamp | null;
  spot: number | null;
  source: LoadSource;
}

export type Underlying = { kind: "index"; symbol: string } | { kind: "stock"; symbol: string };

export interface ChainRequest {
  option_root: string;
  underlying: Underlying;
  start: DayNumber;
  end: DayNumber;
  interval_minutes: number;
  max_dte: number;
  session_start_minute: number;
  session_end_minute: number;
  rate: number;
  dividend_yield: number;
}

export interface LoadProgress {
  days_done: number;
  days_total: number;
  date: DayNumber;
  /** The load is reading this many days back from the cache; absent or null otherwise. */
  reading?: number | null;
  /** The back end released the loaded chain to make room for this load's window. */
  released_chain?: boolean | null;
}

export interface SeriesKey {
  option_root: string;
  interval_minutes: number;
}

export interface SeriesUsage {
  key: SeriesKey;
  underlying: string;
  days: number;
  trading_days: number;
  bars: number;
  quotes: number;
  first: DayNumber | null;
  last: DayNumber | null;
  bytes: number;
}

export interface DataSettings {
  databento_key_set: boolean;
  databento_serves_opra: boolean;
}

export interface PriceRequest {
  option_type: OptionType;
  spot: number;
  strike: number;
  years_to_expiry: number;
  sigma: number;
  rate: number;
  dividend_yield: number;
}

export interface Greeks {
  delta: number | null;
  gamma: number | null;
  theta: number | null;
  vega: number | null;
  rho: number | null;
}

export interface PriceResult {
  price: number | null;
  greeks: Greeks;
}

export type BacktestCsv = "trades" | "equity" | "stats";
export type TerminalVersion = "v3" | "v2";

/** An update the host's updater offers; the page uses only its version. */
export interface UpdateOffer {
  version: string;
}

/** The updater's progress events, in the order sent on the install's channel. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };
