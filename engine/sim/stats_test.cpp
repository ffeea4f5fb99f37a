/*
 * Checks StatsAccumulator's summary. It covers counts and averages from trade pnls, drawdown from
 * the running peak, the guards for a non-positive peak or starting capital, and compound growth
 * over a date span.
 */
#include "engine/sim/stats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::sim {
namespace {

TEST(Stats, WithoutTrades) {
  // Flat equity with no trades leaves every figure at its default except final equity and the
  // skipped count passed in.
  StatsAccumulator acc(100000);
  acc.add_equity({20000, 570}, 100000);
  acc.add_equity({20400, 570}, 100000);
  BacktestStats expected;
  expected.final_equity = 100000;
  expected.skipped_entries = 4;
  EXPECT_EQ(acc.finish(0, 4), expected);
}

TEST(Stats, TradeCountsAndAverages) {
  StatsAccumulator acc(1000);
  // Wins of 30 and 60 average 45 and losses of 10 and 20 average 15, so the profit factor is 90 /
  // 30 = 3; the 0 trade counts only in trades.
  for (double pnl : {30.0, -10.0, 0.0, 60.0, -20.0}) acc.add_trade(pnl);
  acc.add_equity({20000, 600}, 1060);
  const BacktestStats s = acc.finish(380, 0);
  EXPECT_EQ(s.trades, 5u);
  EXPECT_EQ(s.wins, 2u);
  EXPECT_EQ(s.losses, 2u);
  EXPECT_EQ(s.win_rate, 50);
  EXPECT_EQ(s.final_equity, 1060);
  EXPECT_EQ(s.total_pnl, 60);
  EXPECT_EQ(s.avg_win, 45);
  EXPECT_EQ(s.avg_loss, 15);
  EXPECT_EQ(s.profit_factor, 3);
  EXPECT_EQ(s.max_margin_used, 380);
  // 380 of the 1000 starting capital is 38%.
  EXPECT_EQ(s.max_margin_pct, 38);
  EXPECT_EQ(s.cagr, 0);  // a single day
}

TEST(Stats, DrawdownFromTheRunningPeak) {
  StatsAccumulator acc(100);
  for (double e : {90.0, 120.0, 60.0, 130.0, 110.0}) acc.add_equity({20000, 600}, e);
  const BacktestStats s = acc.finish(0, 0);
  EXPECT_EQ(s.max_drawdown, 60);      // 120 down to 60
  EXPECT_EQ(s.max_drawdown_pct, 50);  // of the peak 120
}

TEST(Stats, DrawdownPercentSkipsPeaksNotAboveZero) {
  // With starting capital 0 and a peak of 0, the drawdown is 50 in absolute terms, but no
  // percentage, CAGR or margin share is computed.
  StatsAccumulator acc(0);
  acc.add_equity({20000, 600}, -50);
  const BacktestStats s = acc.finish(10, 0);
  EXPECT_EQ(s.max_drawdown, 50);
  EXPECT_EQ(s.max_drawdown_pct, 0);
  EXPECT_EQ(s.cagr, 0);
  EXPECT_EQ(s.max_margin_pct, 0);
}

TEST(Stats, CompoundAnnualGrowth) {
  {
    StatsAccumulator acc(1000);
    acc.add_trade(210);
    acc.add_equity({20000, 600}, 1000);
    acc.add_equity({20730, 600}, 1210);  // two years
    // 1.21 times the capital over two years is 10% a year.
    EXPECT_NEAR(acc.finish(0, 0).cagr, 10, 1e-12);
  }
  {
    StatsAccumulator acc(1000);
    acc.add_trade(-1000);
    acc.add_equity({20000, 600}, 1000);
    // A final equity of 0 yields -100 instead of a root.
    acc.add_equity({20001, 600}, 0);
    EXPECT_EQ(acc.finish(0, 0).cagr, -100);
  }
}

}  // namespace
}  // namespace engine::sim
