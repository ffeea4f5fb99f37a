#include "engine/export_/stats_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace engine::export_ {
namespace {

// std::to_chars rounds the exact binary value with ties to even and ignores the locale,
// which printf does not guarantee on every platform.
std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest finite double has 309 integer digits.
  char buffer[320];
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, written.ptr);
}

std::string count(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::array<std::string, 15> stats_values(const sim::BacktestStats& stats) {
  return {
      count(stats.trades),
      count(stats.wins),
      count(stats.losses),
      fixed(stats.win_rate, 4),
      fixed(stats.total_pnl, 2),
      fixed(stats.final_equity, 2),
      fixed(stats.avg_win, 2),
      fixed(stats.avg_loss, 2),
      stats.profit_factor ? fixed(*stats.profit_factor, 4) : std::string(),
      fixed(stats.max_drawdown, 2),
      fixed(stats.max_drawdown_pct, 4),
      fixed(stats.cagr, 4),
      fixed(stats.max_margin_used, 2),
      fixed(stats.max_margin_pct, 4),
      count(stats.skipped_entries),
  };
}

}  // namespace engine::export_
