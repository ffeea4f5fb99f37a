// The texts of the four CSV files the user can export: a backtest's trades, its equity
// curve and its statistics, and the table of a parameter sweep.
//
// Common to all four: UTF-8 without a byte-order mark; a header row, written even when no
// data row follows; every row (the last included) ends with one line feed; cells joined
// by "," and each passed through engine::export_::escape (a cell with a comma, a quotation
// mark, a line feed or a carriage return is quoted, its quotation marks doubled); rows in
// the order of the result's lists, nothing sorted, filtered or added.
//
// Cells:
//   date               a day number as YYYY-MM-DD of the proleptic Gregorian calendar, the
//                      year zero-padded to at least 4 digits (day -1 is 1969-12-31)
//   time               a minute of the day as HH:MM, not range-checked (1440 is 24:00)
//   time with seconds  HH:MM:SS (minute 945, second 7 is 15:45:07)
//   money, price       fixed point with 2 and 4 decimals (engine::export_::fixed)
//   count              decimal digits
//   strike             engine::sweep::format_number (5150, 5152.5)
// Trades file: entry_date, entry_time, exit_date, exit_time (with seconds), exit_reason
// (its text: "profit target", "stop loss", "time exit", "DTE exit", "max days", "expiry",
// "end of data"), entry_value, exit_value, commissions, pnl, margin (money), then for n = 1
// to N, the largest number of legs of any trade, the group legN_type ("call"/"put"),
// legN_side ("long"/"short"), legN_quantity, legN_strike, legN_expiry (a date),
// legN_entry_price and legN_exit_price (prices); a trade with fewer legs gets empty cells.
// Equity file: date, time, equity (money). Statistics file: metric, value, then fifteen
// rows of the metric names paired with engine::export_::stats_values. Sweep file: the axis
// labels and the fifteen metric names; per run, for each of its indices the text at that
// place of the axis's value list (empty when there is no such axis or place), then the
// fifteen statistics.
//
// Building a text cannot fail: every value of a readable result has a text. The numbers
// never depend on the locale. Pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/sim/backtest_result.h"
#include "engine/sweep/sweep.h"
#include "platform/json/enumeration.h"

namespace quandrel_lib {

// Which file of a backtest `export_backtest_csv` writes. Stored format: the JSON names
// "trades", "equity" and "stats" never change; the interface sends them.
enum class BacktestCsv : std::uint8_t { Trades, Equity, Stats };

constexpr auto json_declaration(std::type_identity<BacktestCsv>) {
  return platform::json::enumeration<BacktestCsv>("enum BacktestCsv",
                                                  {{BacktestCsv::Trades, "trades"},
                                                   {BacktestCsv::Equity, "equity"},
                                                   {BacktestCsv::Stats, "stats"}});
}

// The file name the save dialog proposes: "trades.csv", "equity.csv", "stats.csv".
std::string_view proposed_name(BacktestCsv kind);

// The name proposed for a sweep table.
inline constexpr std::string_view kSweepCsvName = "sweep.csv";

std::string trades_csv(const engine::sim::BacktestResult& result);
std::string equity_csv(const engine::sim::BacktestResult& result);
std::string stats_csv(const engine::sim::BacktestResult& result);

// The file of `kind`: one of the three above.
std::string backtest_csv(BacktestCsv kind, const engine::sim::BacktestResult& result);

std::string sweep_csv(const engine::sweep::SweepResult& result);

}  // namespace quandrel_lib
