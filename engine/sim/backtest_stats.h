// The fifteen statistics of one backtest run.
//
// Counts are whole numbers; money is in dollars; members ending in `_pct`, `win_rate` and
// `cagr` are percentages (50 means 50 %). A run without trades has every statistic 0
// except `final_equity` (the starting capital), `profit_factor` (absent) and
// `skipped_entries`. How each value is computed is told where the run computes it
// (engine/sim/stats.h).
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "platform/json/json.h"

namespace engine::sim {

struct BacktestStats {
  std::uint64_t trades = 0;  // closed trades
  std::uint64_t wins = 0;    // trades whose pnl is above 0
  std::uint64_t losses = 0;  // trades whose pnl is below 0; a pnl of exactly 0 is neither
  double win_rate = 0;       // wins as a percentage of wins + losses; 0 when both are 0
  double total_pnl = 0;      // final_equity less the starting capital
  double final_equity = 0;   // starting capital plus every trade's pnl
  double avg_win = 0;        // mean pnl of the winners; 0 without wins
  double avg_loss = 0;       // mean loss size of the losers, positive; 0 without losses
  std::optional<double> profit_factor;  // gross win / gross loss; absent when nothing lost
  double max_drawdown = 0;              // largest fall below the running peak, positive
  double max_drawdown_pct = 0;          // the same as a percentage of the peak
  double cagr = 0;                      // compound annual growth rate, percent
  double max_margin_used = 0;           // largest margin held by open positions at once
  double max_margin_pct = 0;            // as a percentage of the starting capital
  std::uint64_t skipped_entries = 0;    // runs of consecutive refused entry bars

  friend bool operator==(const BacktestStats&, const BacktestStats&) = default;
};

// Every member is required except `profit_factor`, which may be null or left out.
constexpr auto json_declaration(std::type_identity<BacktestStats>) {
  using namespace platform::json;
  using S = BacktestStats;
  return record<S>("struct BacktestStats", required("trades", &S::trades),
                   required("wins", &S::wins), required("losses", &S::losses),
                   required("win_rate", &S::win_rate), required("total_pnl", &S::total_pnl),
                   required("final_equity", &S::final_equity), required("avg_win", &S::avg_win),
                   required("avg_loss", &S::avg_loss), optional("profit_factor", &S::profit_factor),
                   required("max_drawdown", &S::max_drawdown),
                   required("max_drawdown_pct", &S::max_drawdown_pct), required("cagr", &S::cagr),
                   required("max_margin_used", &S::max_margin_used),
                   required("max_margin_pct", &S::max_margin_pct),
                   required("skipped_entries", &S::skipped_entries));
}

}  // namespace engine::sim
