// The text cells of the fifteen backtest statistics, for the statistics and sweep CSV
// files.
//
// The cells come in the order of the members of engine::sim::BacktestStats: counts as
// plain decimal digits; money (total_pnl, final_equity, avg_win, avg_loss, max_drawdown,
// max_margin_used) with 2 decimals; percentages and the profit factor with 4 decimals;
// an absent profit factor as the empty text. Decimals are fixed notation rounded from the
// exact binary value (fixed.h): an exact tie goes to the even digit, a negative value that
// rounds to zero keeps its sign ("-0.00"), no thousands separator, never an exponent, and
// the output never depends on the locale. A value that is not finite is "NaN", "inf" or
// "-inf". No cell ever holds a comma, a quotation mark or a line break, so none needs
// quoting. Pure functions, callable from any thread.
#pragma once

#include <array>
#include <string>

#include "engine/sim/backtest_stats.h"

namespace engine::export_ {

std::array<std::string, 15> stats_values(const sim::BacktestStats& stats);

// Appends the same fifteen cells to `out`, separated by commas, with no comma before the
// first or after the last: the statistics part of a sweep file's row, without building a
// text per cell.
void append_stats_values(const sim::BacktestStats& stats, std::string& out);

}  // namespace engine::export_
