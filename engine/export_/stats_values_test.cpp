/*
 * Checks the fifteen statistics cells: their order and number formats, the empty cell of an absent
 * profit factor, non-finite and extreme values, and that append_stats_values writes the same cells
 * joined by commas after existing text.
 */
#include "engine/export_/stats_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine::export_ {
namespace {

using sim::BacktestStats;

TEST(StatsValues, RunWithoutTrades) {
  // The expected texts take every other member as zero and the profit factor as absent, hence the
  // empty ninth cell.
  BacktestStats stats;
  stats.final_equity = 100000;
  stats.skipped_entries = 3;
  EXPECT_EQ(stats_values(stats), (std::array<std::string, 15>{
                                     "0", "0", "0", "0.0000", "0.00", "100000.00", "0.00", "0.00",
                                     "", "0.00", "0.0000", "0.0000", "0.00", "0.0000", "3"}));
}

TEST(StatsValues, EveryCellInOrder) {
  BacktestStats stats;
  // The largest uint64 checks all twenty digits through write_count's split at 10^8.
  stats.trades = 18446744073709551615u;
  stats.wins = 2;
  stats.losses = 1;
  stats.win_rate = 2.0 / 3.0 * 100;
  stats.total_pnl = 1234.5;
  stats.final_equity = 101234.5;
  // 0.125 and 0.375 are exact binary ties, so they round to the even digit: 0.12 and 0.38.
  stats.avg_win = 0.125;
  stats.avg_loss = 0.375;
  stats.profit_factor = 1.5;
  // Rounds to zero but keeps its sign: "-0.00".
  stats.max_drawdown = -0.001;
  stats.max_drawdown_pct = 1e-5;
  stats.cagr = -12.5;
  stats.max_margin_used = 1e21;
  stats.max_margin_pct = 0.00005;
  stats.skipped_entries = 7;
  EXPECT_EQ(stats_values(stats),
            (std::array<std::string, 15>{"18446744073709551615", "2", "1", "66.6667", "1234.50",
                                         "101234.50", "0.12", "0.38", "1.5000", "-0.00", "0.0000",
                                         "-12.5000", "1000000000000000000000.00", "0.0001", "7"}));
}

TEST(StatsValues, NonFiniteValues) {
  BacktestStats stats;
  stats.win_rate = std::numeric_limits<double>::quiet_NaN();
  // A negative NaN still prints "NaN" with no sign, since write_rare tests isnan before any sign
  // is written.
  stats.total_pnl = -std::numeric_limits<double>::quiet_NaN();
  stats.final_equity = std::numeric_limits<double>::infinity();
  stats.avg_win = -std::numeric_limits<double>::infinity();
  stats.profit_factor = std::numeric_limits<double>::infinity();
  const auto cells = stats_values(stats);
  EXPECT_EQ(cells[3], "NaN");
  EXPECT_EQ(cells[4], "NaN");
  EXPECT_EQ(cells[5], "inf");
  EXPECT_EQ(cells[6], "-inf");
  EXPECT_EQ(cells[8], "inf");
}

TEST(StatsValues, LargestFiniteValueIsWrittenInFull) {
  BacktestStats stats;
  stats.max_drawdown = -std::numeric_limits<double>::max();
  const std::string cell = stats_values(stats)[9];
  EXPECT_EQ(cell.substr(0, 6), "-17976");
  // A sign, 309 integer digits and ".00" make 313 bytes, within kMaxFixedLength.
  EXPECT_EQ(cell.size(), 1 + 309 + 3u);
  EXPECT_EQ(cell.substr(cell.size() - 3), ".00");
}

TEST(StatsValues, AppendedCellsAreTheCellsJoinedByCommas) {
  BacktestStats stats;
  stats.trades = 4;
  stats.win_rate = 75;
  stats.final_equity = 100481.3;
  stats.profit_factor = 2.25;
  stats.skipped_entries = 1;
  std::string out = "off,";
  append_stats_values(stats, out);
  std::string joined = "off,";
  for (const std::string& cell : stats_values(stats)) joined += cell + ",";
  joined.pop_back();
  EXPECT_EQ(out, joined);

  // With the profit factor reset its cell is empty, leaving two adjacent commas.
  stats.profit_factor.reset();
  out.clear();
  append_stats_values(stats, out);
  EXPECT_EQ(out, "4,0,0,75.0000,0.00,100481.30,0.00,0.00,,0.00,0.0000,0.0000,0.00,0.0000,1");
}

}  // namespace
}  // namespace engine::export_
