// The statistics of a run, accumulated as the run goes.
//
// The run feeds every closed trade's pnl in closing order and every equity point in chain
// order (the last one after the end-of-data closes); a run that keeps no trades or curve,
// as a parameter sweep does, feeds the same values in the same order, so its statistics
// are bit for bit those of a full run. Not thread-safe: one accumulator per run.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/market/timestamp.h"
#include "engine/sim/backtest_stats.h"

namespace engine::sim {

class StatsAccumulator {
 public:
  explicit StatsAccumulator(double starting_capital);

  // A closed trade: a win when pnl > 0, a loss when pnl < 0, otherwise counted only.
  void add_trade(double pnl);

  // The next point of the equity curve: updates the running peak (which starts at the
  // starting capital) and the largest drawdown, absolute and as a percentage of the peak
  // where the peak is above 0.
  void add_equity(market::Timestamp time, double equity);

  // The statistics, given the largest margin in use and the count of refused entry runs.
  BacktestStats finish(double max_margin_used, std::uint64_t skipped_entries) const;

 private:
  double starting_capital_;
  double final_equity_;
  std::uint64_t trades_ = 0;
  std::uint64_t wins_ = 0;
  std::uint64_t losses_ = 0;
  double gross_win_ = 0;
  double gross_loss_ = 0;
  double peak_;
  double max_drawdown_ = 0;
  double max_drawdown_pct_ = 0;
  std::optional<market::DayNumber> first_date_;
  market::DayNumber last_date_ = 0;
};

}  // namespace engine::sim
