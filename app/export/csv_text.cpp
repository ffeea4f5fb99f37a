/*
 * Turns backtest and sweep results into CSV text. Header rows go through engine::export_::row,
 * while data rows are appended cell by cell by the local Row writer, which puts a comma before
 * every cell but the first and formats dates, times, fixed-point numbers and counts straight into
 * the output string. trades_csv first scans every trade for the most legs, so that each row has
 * the same width; sweep_csv maps each run's indices back to the texts of the axis values.
 * backtest_csv only picks one of the three backtest builders.
 */
#include "app/export/csv_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "engine/export_/csv.h"
#include "engine/export_/fixed.h"
#include "engine/export_/stats_values.h"
#include "engine/market/calendar.h"
#include "engine/sweep/format_number.h"

namespace quandrel_lib {
namespace {

namespace ex = engine::export_;

// These metric names fill stats_csv's first column and the end of the sweep header; stats_csv
// pairs them by position with ex::stats_values, so the two lists must stay in the same order.
constexpr std::array<std::string_view, 15> kMetrics = {
    "trades",           "wins",     "losses",          "win_rate_pct",   "total_pnl",
    "final_equity",     "avg_win",  "avg_loss",        "profit_factor",  "max_drawdown",
    "max_drawdown_pct", "cagr_pct", "max_margin_used", "max_margin_pct", "skipped_entries"};

constexpr std::string_view kTradeColumns[] = {
    "entry_date",  "entry_time", "exit_date",   "exit_time", "exit_reason",
    "entry_value", "exit_value", "commissions", "pnl",       "margin"};

// These are the column suffixes of one leg group; trades_csv repeats them for leg1 to legN and
// pads with empty cells by the same count.
constexpr std::string_view kLegSuffixes[] = {"type",   "side",        "quantity",  "strike",
                                             "expiry", "entry_price", "exit_price"};

std::string_view reason_text(engine::sim::ExitReason reason) {
  using engine::sim::ExitReason;
  switch (reason) {
    case ExitReason::ProfitTarget:
      return "profit target";
    case ExitReason::StopLoss:
      return "stop loss";
    case ExitReason::TimeOfDay:
      return "time exit";
    case ExitReason::Dte:
      return "DTE exit";
    case ExitReason::MaxDays:
      return "max days";
    case ExitReason::Expiry:
      return "expiry";
    // EndOfData breaks out to the shared return, which also covers any value outside the listed
    // ones.
    case ExitReason::EndOfData:
      break;
  }
  return "end of data";
}

// Appends `value` in decimal digits, zero-padded to at least `width` digits.
void append_padded(std::uint64_t value, std::size_t width, std::string& out) {
  // 24 bytes hold the 20 digits of the largest 64-bit value; a width of 0 means no padding, so 7
  // at width 2 gives "07" and 2024 at width 4 stays "2024".
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  const auto digits = static_cast<std::size_t>(written.ptr - buffer);
  if (digits < width) out.append(width - digits, '0');
  out.append(buffer, digits);
}

// One data row, its cells appended as they come: the same text that engine::export_::row
// makes of the cells' texts, without building a text per cell.
class Row {
 public:
  explicit Row(std::string& out) : out_(out) {}

  void text(std::string_view cell) {
    next();
    ex::escape(cell, out_);
  }
  void empty(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) next();
  }
  void date(engine::market::DayNumber day) {
    next();
    const engine::market::CivilDate date = engine::market::civil_from_days(day);
    // A negative year gets a leading minus and is padded from its absolute value: year -5 becomes
    // "-0005".
    if (date.year < 0) out_ += '-';
    append_padded(static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year), 4, out_);
    out_ += '-';
    append_padded(date.month, 2, out_);
    out_ += '-';
    append_padded(date.day, 2, out_);
  }
  void time(engine::market::MinuteOfDay minute) {
    next();
    append_time(minute);
  }
  void time(engine::market::MinuteOfDay minute, std::uint16_t second) {
    next();
    append_time(minute);
    out_ += ':';
    append_padded(second, 2, out_);
  }
  void fixed(double value, int decimals) {
    next();
    ex::append_fixed(value, decimals, out_);
  }
  void count(std::uint64_t value) {
    next();
    append_padded(value, 0, out_);
  }
  void stats(const engine::sim::BacktestStats& stats) {
    next();
    ex::append_stats_values(stats, out_);
  }
  void end() { out_ += '\n'; }

 private:
  // The first cell of a row gets no comma and each later cell gets one before it, so empty cells
  // still count as fields.
  void next() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  void append_time(engine::market::MinuteOfDay minute) {
    // Minute 605 splits into 10 and 5 and is written 10:05.
    append_padded(minute / 60u, 2, out_);
    out_ += ':';
    append_padded(minute % 60u, 2, out_);
  }

  std::string& out_;
  bool first_ = true;
};

void header(std::initializer_list<std::string_view> names, std::string& out) {
  // The names are copied into owned strings for ex::row.
  const std::vector<std::string> cells(names.begin(), names.end());
  ex::row(cells, out);
}

}  // namespace

std::string_view proposed_name(BacktestCsv kind) {
  switch (kind) {
    case BacktestCsv::Trades:
      return "trades.csv";
    case BacktestCsv::Equity:
      return "equity.csv";
    case BacktestCsv::Stats:
      break;
  }
  return "stats.csv";
}

std::string trades_csv(const engine::sim::BacktestResult& result) {
  std::size_t legs = 0;
  // N is the most legs of any trade, or 0 when there are no trades, so the header then holds only
  // the ten trade columns.
  for (const auto& trade : result.trades) legs = std::max(legs, trade.legs.size());

  std::vector<std::string> names(std::begin(kTradeColumns), std::end(kTradeColumns));
  for (std::size_t n = 1; n <= legs; ++n) {
    for (std::string_view suffix : kLegSuffixes) {
      // The names run leg1_type to leg1_exit_price, then leg2_type, and so on.
      names.push_back("leg" + std::to_string(n) + "_" + std::string(suffix));
    }
  }
  std::string out;
  ex::row(names, out);

  for (const auto& trade : result.trades) {
    Row row(out);
    row.date(trade.entry_time.date);
    row.time(trade.entry_time.minute_et);
    row.date(trade.exit_time.date);
    row.time(trade.exit_time.minute_et, trade.exit_second);
    row.text(reason_text(trade.reason));
    row.fixed(trade.entry_value, 2);
    row.fixed(trade.exit_value, 2);
    row.fixed(trade.commissions, 2);
    row.fixed(trade.pnl, 2);
    row.fixed(trade.margin, 2);
    for (const auto& leg : trade.legs) {
      row.text(leg.option_type == engine::types::OptionType::Call ? "call" : "put");
      row.text(leg.side == engine::types::Side::Long ? "long" : "short");
      row.count(leg.quantity);
      row.text(engine::sweep::format_number(leg.strike));
      row.date(leg.expiry);
      row.fixed(leg.entry_price, 4);
      row.fixed(leg.exit_price, 4);
    }
    // This pads short trades to N legs: with N = 4, a two-leg trade gets 7 × 2 = 14 empty cells; N
    // is the maximum, so the subtraction cannot go below zero.
    row.empty(std::size(kLegSuffixes) * (legs - trade.legs.size()));
    row.end();
  }
  return out;
}

std::string equity_csv(const engine::sim::BacktestResult& result) {
  std::string out;
  header({"date", "time", "equity"}, out);
  for (const auto& point : result.equity_curve) {
    Row row(out);
    row.date(point.time.date);
    row.time(point.time.minute_et);
    row.fixed(point.equity, 2);
    row.end();
  }
  return out;
}

std::string stats_csv(const engine::sim::BacktestResult& result) {
  std::string out;
  header({"metric", "value"}, out);
  const auto values = ex::stats_values(result.stats);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Each value is paired with the metric name at the same position.
    const std::string cells[] = {std::string(kMetrics[i]), values[i]};
    ex::row(cells, out);
  }
  return out;
}

std::string backtest_csv(BacktestCsv kind, const engine::sim::BacktestResult& result) {
  switch (kind) {
    case BacktestCsv::Trades:
      return trades_csv(result);
    case BacktestCsv::Equity:
      return equity_csv(result);
    case BacktestCsv::Stats:
      break;
  }
  return stats_csv(result);
}

std::string sweep_csv(const engine::sweep::SweepResult& result) {
  std::vector<std::string> names = result.axis_labels;
  names.insert(names.end(), kMetrics.begin(), kMetrics.end());
  std::string out;
  ex::row(names, out);

  // A row of a sweep's own result is its axis texts and some 120 bytes of statistics.
  out.reserve(out.size() + result.runs.size() * (128 + 8 * result.axis_labels.size()));
  for (const auto& run : result.runs) {
    Row row(out);
    for (std::size_t i = 0; i < run.indices.size(); ++i) {
      // An index with no axis, or one past the end of its axis's values, gets an empty cell rather
      // than a read out of range.
      const bool known =
          i < result.axis_values.size() && run.indices[i] < result.axis_values[i].size();
      row.text(known ? std::string_view(result.axis_values[i][run.indices[i]])
                     : std::string_view());
    }
    row.stats(run.stats);
    row.end();
  }
  return out;
}

}  // namespace quandrel_lib
