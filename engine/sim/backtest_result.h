// What a backtest run hands back: its trades, its equity curve and its statistics.
#pragma once

#include <vector>

#include "engine/market/timestamp.h"
#include "engine/sim/backtest_stats.h"
#include "engine/sim/trade.h"

namespace engine::sim {

struct EquityPoint {
  market::Timestamp time;  // the snapshot's moment
  // Starting capital plus the pnl of the trades closed so far plus, for each open
  // position, its last marked value less its entry value and entry commissions.
  double equity = 0;

  friend bool operator==(const EquityPoint&, const EquityPoint&) = default;
};

struct BacktestResult {
  std::vector<Trade> trades;              // in the order the run closed them
  std::vector<EquityPoint> equity_curve;  // one point per snapshot, in chain order
  BacktestStats stats;

  friend bool operator==(const BacktestResult&, const BacktestResult&) = default;
};

}  // namespace engine::sim
