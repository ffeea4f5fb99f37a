// What a backtest run hands back: its trades, its equity curve and its statistics.
//
// JSON: the backtest commands answer with the compact text of a result (platform/json's
// to_text), and the export command reads a result back from the interface unchanged
// (from_value): records by member name in any order or as arrays of exactly their members,
// unknown members ignored, floats from any number, integers only whole and within their
// width. A float that is not finite is written as null, and such a result is refused when
// it comes back (float members take no null).
#pragma once

#include <type_traits>
#include <vector>

#include "engine/market/timestamp.h"
#include "engine/sim/backtest_stats.h"
#include "engine/sim/trade.h"
#include "platform/json/json.h"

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

constexpr auto json_declaration(std::type_identity<EquityPoint>) {
  using namespace platform::json;
  return record<EquityPoint>("struct EquityPoint", required("time", &EquityPoint::time),
                             required("equity", &EquityPoint::equity));
}

constexpr auto json_declaration(std::type_identity<BacktestResult>) {
  using namespace platform::json;
  return record<BacktestResult>("struct BacktestResult",
                                required("trades", &BacktestResult::trades),
                                required("equity_curve", &BacktestResult::equity_curve),
                                required("stats", &BacktestResult::stats));
}

}  // namespace engine::sim
