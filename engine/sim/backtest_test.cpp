/*
 * Tests run_backtest on small hand-made chains. The tests cover the order of the start checks,
 * flat curves when nothing trades, target and stop exits interpolated between bars, expiry under
 * PM and AM settlement, missing quotes, the priority of exit rules, entry frequencies, sizing by
 * capital and the counting of refused entries. Helpers build chains of a single put (put_day,
 * far_expiry_days) or of a four-strike condor (condor_bars), and run_ok runs a strategy that must
 * succeed. Prices are per share and values per position: a short put at 1.20 has an entry value of
 * -120.
 */
#include "engine/sim/backtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/sim/sim_test_support.h"
#include "engine/synth/demo_strategy.h"
#include "engine/synth/synth_chain.h"

namespace engine::sim {
namespace {

using market::Quote;
using market::Snapshot;
using test::at_strike;
using test::flat;
using test::snapshot;
using test::strategy;
using types::OptionType;
using types::Side;
using types::StrategySpec;

constexpr OptionType kCall = OptionType::Call;
constexpr OptionType kPut = OptionType::Put;

// Without slippage, fills land on the quoted prices the expectations are worked from.
BacktestConfig no_slippage() {
  BacktestConfig config;
  config.slippage = 0;
  return config;
}

// One short put at 100 expiring on `expiry`, priced `price` at each of `bars` minutes of
// day `date`.
std::vector<Snapshot> put_day(market::DayNumber date, std::vector<market::MinuteOfDay> bars,
                              std::vector<double> prices, market::DayNumber expiry,
                              double spot = 100) {
  std::vector<Snapshot> chain;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // bars and prices must have the same length, since prices[i] is read for each bar.
    chain.push_back(snapshot(date, bars[i], spot, {flat(100, prices[i], expiry, kPut)}));
  }
  return chain;
}

// On failure it records the error and returns an empty result, so later checks fail instead of
// reading a missing value.
BacktestResult run_ok(const StrategySpec& s, const BacktestConfig& config,
                      const std::vector<Snapshot>& chain) {
  auto result = run_backtest(s, config, chain);
  EXPECT_TRUE(result.has_value());
  return result ? *result : BacktestResult{};
}

// Each case also breaks every check after the one expected, so the kind returned shows which check
// comes first: legs, size, concurrency, entry time, exit time, then data.
TEST(RunBacktest, ChecksComeInOrder) {
  const std::vector<Snapshot> none;
  const std::vector<Snapshot> one = {snapshot(20000, 600, 100, {})};
  struct Case {
    const char* what;
    StrategySpec strategy;
    const std::vector<Snapshot>* chain;
    BacktestError error;
  };
  auto with = [](auto change) {
    StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)});
    change(s);
    return s;
  };
  const Case cases[] = {
      {"no legs beats the rest", with([](StrategySpec& s) {
         s.legs.clear();
         s.sizing = types::sizing::Contracts{0};
         s.entry.max_concurrent = 0;
         s.entry.time_et = "24:00";
       }),
       &none, NoLegs{}},
      {"zero contracts before zero concurrency", with([](StrategySpec& s) {
         s.sizing = types::sizing::Contracts{0};
         s.entry.max_concurrent = 0;
       }),
       &none, ZeroSize{}},
      {"zero percent", with([](StrategySpec& s) { s.sizing = types::sizing::PercentOfCapital{0}; }),
       &one, ZeroSize{}},
      {"NaN percent", with([](StrategySpec& s) {
         // NaN fails any test of being above 0, so it counts as ZeroSize too.
         s.sizing = types::sizing::PercentOfCapital{std::numeric_limits<double>::quiet_NaN()};
       }),
       &one, ZeroSize{}},
      {"zero concurrency before times", with([](StrategySpec& s) {
         s.entry.max_concurrent = 0;
         // "x" is not HH:MM, but concurrency is checked first.
         s.entry.time_et = "x";
       }),
       &one, ZeroMaxConcurrent{}},
      {"entry time before exit time", with([](StrategySpec& s) {
         s.entry.time_et = "24:00";
         // Both times are bad, and only the entry's is reported.
         s.exit.time_et = "25:00";
       }),
       &none, BadTime{"24:00"}},
      {"exit time before data", with([](StrategySpec& s) { s.exit.time_et = " 12:60 "; }), &none,
       BadTime{" 12:60 "}},
      {"no data last", with([](StrategySpec& s) { s.exit.time_et = "15:45"; }), &none, NoData{}},
  };
  for (const Case& c : cases) {
    // {} is a default BacktestConfig; none of these checks reads it.
    auto result = run_backtest(c.strategy, {}, *c.chain);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

TEST(RunBacktest, WithoutTradesTheCurveStaysFlat) {
  // The put's expiry is too far for dte 0: nothing ever opens.
  const auto chain = put_day(20000, {570, 575, 580}, {1, 1, 1}, 20030);
  const BacktestResult r = run_ok(strategy({at_strike(kPut, Side::Short, 100)}), {}, chain);
  EXPECT_TRUE(r.trades.empty());
  ASSERT_EQ(r.equity_curve.size(), 3u);
  for (const EquityPoint& p : r.equity_curve) EXPECT_EQ(p.equity, 100000);
  // Every statistic is 0 except final_equity. profit_factor stays absent, and skipped_entries
  // stays 0 since nothing was refused.
  BacktestStats expected;
  expected.final_equity = 100000;
  EXPECT_EQ(r.stats, expected);
}

// A leg of quantity 0 is neither a sizing error nor a refused entry.
TEST(RunBacktest, ZeroQuantityLegOpensNothing) {
  const auto chain = put_day(20000, {570, 575}, {1, 1}, 20000);
  const BacktestResult r = run_ok(strategy({at_strike(kPut, Side::Short, 100, 0)}), {}, chain);
  EXPECT_TRUE(r.trades.empty());
  EXPECT_EQ(r.stats.skipped_entries, 0u);
}

TEST(RunBacktest, ProfitTargetBetweenBarsIsInterpolated) {
  // Entry at 09:55 for a credit of 120; marks of -100 at 10:00 and -40 at 10:05; the
  // target of 50 % is a value of -60, crossed two thirds of the way: 10:03:20.
  const auto chain = put_day(20000, {595, 600, 605, 610}, {1.20, 1.00, 0.40, 0.40}, 20001);
  StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 1, "09:55");
  s.exit.profit_target_pct = 50;
  s.exit.stop_loss_pct = 200;
  const BacktestResult r = run_ok(s, no_slippage(), chain);
  ASSERT_EQ(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  EXPECT_EQ(t.reason, ExitReason::ProfitTarget);
  EXPECT_EQ(t.entry_time, (market::Timestamp{20000, 595}));
  EXPECT_EQ(t.exit_time, (market::Timestamp{20000, 603}));
  EXPECT_EQ(t.exit_second, 20);
  EXPECT_EQ(t.entry_value, -120);
  EXPECT_EQ(t.exit_value, -60);
  // 0.60 is the interpolated mark at the crossing, not a quote.
  EXPECT_NEAR(t.legs[0].exit_price, 0.60, 1e-12);
  // 1.30 is two fills of 0.65 per contract, one to open and one to close.
  EXPECT_DOUBLE_EQ(t.commissions, 1.30);
  // pnl = -60 - (-120) - 1.30.
  EXPECT_DOUBLE_EQ(t.pnl, 60 - 1.30);
  // Daily: nothing more opens that day.
  EXPECT_EQ(r.equity_curve.back().equity, 100000 + t.pnl);
}

// Both thresholds are inclusive. A mark of 0.60 (value -60) takes profit, while 0.61 does not.
// 3.60 (value -360) stops, while 3.59 does not. The last case crosses between bars at (360 - 120)
// / (480 - 120) = 2/3 of a minute, which is second 40.
TEST(RunBacktest, StopLossAndTargetThresholds) {
  struct Case {
    std::vector<double> prices;  // entry, then the marks
    std::optional<ExitReason> reason;
    std::uint16_t second;
  };
  // Credit 120; target 50 % at -60 or more, stop 200 % at -360 or less.
  const Case cases[] = {
      {{1.20, 0.61, 0.61}, std::nullopt, 0},
      {{1.20, 0.60, 0.60}, ExitReason::ProfitTarget, 0},  // first mark: at the bar
      {{1.20, 3.59, 3.59}, std::nullopt, 0},
      {{1.20, 3.60, 3.60}, ExitReason::StopLoss, 0},
      {{1.20, 1.20, 4.80}, ExitReason::StopLoss, 40},  // -120 to -480: -360 at 2/3
  };
  for (const Case& c : cases) {
    StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 1);
    s.exit.profit_target_pct = 50;
    s.exit.stop_loss_pct = 200;
    const BacktestResult r =
        run_ok(s, no_slippage(), put_day(20000, {570, 571, 572}, c.prices, 20001));
    ASSERT_EQ(r.trades.size(), 1u);
    // A position that nothing closes runs until the data ends.
    EXPECT_EQ(r.trades[0].reason, c.reason.value_or(ExitReason::EndOfData));
    EXPECT_EQ(r.trades[0].exit_second, c.second);
  }
}

// With an entry value of 0, even a mark of 5 (value -500) triggers neither the 1 % stop nor the 1
// % target.
TEST(RunBacktest, ZeroEntryValueNeverStopsOrTakesProfit) {
  StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 1);
  s.exit.profit_target_pct = 1;
  s.exit.stop_loss_pct = 1;
  const BacktestResult r =
      run_ok(s, no_slippage(), put_day(20000, {570, 575, 580}, {0, 5, 0}, 20001));
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, ExitReason::EndOfData);
}

TEST(RunBacktest, PmLegsTradeThroughTheirLastBar) {
  // Day 20000 ends at 16:00; the put expires that day and is in the money at the close.
  std::vector<Snapshot> chain = put_day(20000, {950, 955, 960}, {1.0, 2.0, 3.0}, 20000, 98);
  chain.push_back(snapshot(20001, 570, 97, {}));
  const BacktestResult r =
      run_ok(strategy({at_strike(kPut, Side::Short, 100)}, 0, "15:50"), no_slippage(), chain);
  ASSERT_EQ(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  EXPECT_EQ(t.reason, ExitReason::Expiry);
  EXPECT_EQ(t.exit_time, (market::Timestamp{20000, 960}));
  EXPECT_EQ(t.legs[0].exit_price, 2);     // intrinsic against 98, not the quote
  EXPECT_DOUBLE_EQ(t.commissions, 0.65);  // expired legs pay no closing commission
  // The mark of -200 less the entry value of -100 gives -100, and the entry commission is 0.65.
  EXPECT_EQ(r.equity_curve[1].equity, 100000 - 100 - 0.65);  // marked at 2.0 at 15:55

  // Without the 16:00 bar, 15:55 is the day's last bar.
  chain.erase(chain.begin() + 2);
  const BacktestResult early =
      run_ok(strategy({at_strike(kPut, Side::Short, 100)}, 0, "15:50"), no_slippage(), chain);
  ASSERT_EQ(early.trades.size(), 1u);
  EXPECT_EQ(early.trades[0].exit_time, (market::Timestamp{20000, 955}));
  EXPECT_EQ(early.trades[0].reason, ExitReason::Expiry);
}

// Opened at 15:50 on day 19999 for expiry 20000. Under AM settlement the leg settles at day
// 20000's first bar, 09:30, at 100 - 96 = 4.
TEST(RunBacktest, AmLegsExpireAtTheStartOfTheirDay) {
  std::vector<Snapshot> chain = put_day(19999, {950, 955}, {1.0, 1.0}, 20000, 99);
  for (Snapshot& s : put_day(20000, {570, 575}, {5.0, 5.0}, 20000, 96)) chain.push_back(s);
  BacktestConfig config = no_slippage();
  config.settlement = Settlement::Am;
  const BacktestResult r =
      run_ok(strategy({at_strike(kPut, Side::Short, 100)}, 1, "15:50"), config, chain);
  // Later bars may open further trades; only the first is checked.
  ASSERT_GE(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, ExitReason::Expiry);
  EXPECT_EQ(r.trades[0].exit_time, (market::Timestamp{20000, 570}));
  EXPECT_EQ(r.trades[0].legs[0].exit_price, 4);  // against the bar's own spot
}

// The chain jumps from day 20000 to day 20002, past the put's expiry on 20001.
TEST(RunBacktest, LegExpiredOnADayWithoutDataUsesThePreviousDaysSpot) {
  std::vector<Snapshot> chain = put_day(20000, {950, 955}, {1.0, 1.0}, 20001, 97);
  chain.push_back(snapshot(20002, 570, 90, {}));
  const BacktestResult r =
      run_ok(strategy({at_strike(kPut, Side::Short, 100)}, 1, "15:50"), no_slippage(), chain);
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, ExitReason::Expiry);
  EXPECT_EQ(r.trades[0].legs[0].exit_price, 3);  // 100 - 97, the last spot of day 20000
}

TEST(RunBacktest, MissingQuotesWaitAndEndOfDataFallsBackToIntrinsic) {
  std::vector<Snapshot> chain = put_day(20000, {570, 575}, {1.0, 1.5}, 20005, 95);
  chain.push_back(snapshot(20000, 580, 94, {}));  // no quote: the position waits
  StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 5);
  s.exit.profit_target_pct = 1;  // would trigger on any mark of 0.99 or less
  // The 1.5 mark at 09:35 is a loss, and the 09:40 bar has no quote to mark, so the target never
  // triggers.
  const BacktestResult r = run_ok(s, no_slippage(), chain);
  ASSERT_EQ(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  EXPECT_EQ(t.reason, ExitReason::EndOfData);
  // The close at the end of data comes at the last bar, 09:40, even though that bar has no quote.
  EXPECT_EQ(t.exit_time, (market::Timestamp{20000, 580}));
  EXPECT_EQ(t.legs[0].exit_price, 6);     // intrinsic against the last spot
  EXPECT_DOUBLE_EQ(t.commissions, 0.65);  // no contracts to close
  EXPECT_EQ(r.equity_curve.back().equity, 100000 + t.pnl);
}

// Rules are checked on bars after the entry, so max days 0 fires at 15:00 of the entry day. When
// rules fire on the same bar, Dte is reported over MaxDays and MaxDays over TimeOfDay. For
// example, at_dte 1 and max days 2 both fire at 09:30 on day 20002, and the trade is reported as
// Dte.
TEST(RunBacktest, RulesAfterStopAndTarget) {
  struct Case {
    const char* what;
    void (*set)(StrategySpec&);
    ExitReason reason;
    market::Timestamp exit;
  };
  // Opened on day 20000 at 09:30 with expiry 20003; bars at 09:30 and 15:00 on days
  // 20000 to 20002.
  const Case cases[] = {
      {"at dte 2", [](StrategySpec& s) { s.exit.at_dte = 2; }, ExitReason::Dte, {20001, 570}},
      {"max days 2",
       [](StrategySpec& s) { s.exit.max_days_in_trade = 2; },
       ExitReason::MaxDays,
       {20002, 570}},
      {"time of day",
       [](StrategySpec& s) { s.exit.time_et = "15:00"; },
       ExitReason::TimeOfDay,
       {20000, 900}},
      {"dte before max days",
       [](StrategySpec& s) {
         s.exit.at_dte = 1;
         s.exit.max_days_in_trade = 2;
       },
       ExitReason::Dte,
       {20002, 570}},
      {"max days before time",
       [](StrategySpec& s) {
         s.exit.max_days_in_trade = 0;
         s.exit.time_et = "15:00";
       },
       ExitReason::MaxDays,
       {20000, 900}},
  };
  std::vector<Snapshot> chain;
  for (market::DayNumber d = 20000; d <= 20002; ++d) {
    for (Snapshot& s : put_day(d, {570, 900}, {1.0, 1.0}, 20003)) chain.push_back(s);
  }
  for (const Case& c : cases) {
    StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 3);
    // OnExit reopens after each close; only the first trade is checked.
    s.entry.frequency = types::frequency::OnExit{};
    c.set(s);
    const BacktestResult r = run_ok(s, no_slippage(), chain);
    ASSERT_FALSE(r.trades.empty()) << c.what;
    EXPECT_EQ(r.trades[0].reason, c.reason) << c.what;
    EXPECT_EQ(r.trades[0].exit_time, c.exit) << c.what;
  }
}

// The expiry 20030 lies past every chain built here, so these positions never expire within the
// data.
std::vector<Snapshot> far_expiry_days(int days, std::vector<market::MinuteOfDay> bars) {
  std::vector<Snapshot> chain;
  for (int d = 0; d < days; ++d) {
    for (market::MinuteOfDay m : bars) {
      chain.push_back(snapshot(20000 + d, m, 100, {flat(100, 1.0, 20030, kPut)}));
    }
  }
  return chain;
}

// Trades come in the order they closed, so entry times are sorted before comparing.
std::vector<market::Timestamp> entries(const BacktestResult& r) {
  std::vector<market::Timestamp> out;
  for (const Trade& t : r.trades) out.push_back(t.entry_time);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RunBacktest, EntryFrequencies) {
  const auto chain = far_expiry_days(2, {570, 575, 580});
  StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 30);
  s.entry.max_concurrent = 2;
  // Under the helper's default frequency, the run opens once per day at the first bar, although
  // two positions are allowed.
  EXPECT_EQ(entries(run_ok(s, {}, chain)),
            (std::vector<market::Timestamp>{{20000, 570}, {20001, 570}}));

  s.entry.frequency = types::frequency::EveryNDays{0};
  s.entry.max_concurrent = 3;
  // EveryNDays of 0 opens at every bar until three positions are open.
  EXPECT_EQ(entries(run_ok(s, {}, chain)),
            (std::vector<market::Timestamp>{{20000, 570}, {20000, 575}, {20000, 580}}));

  s.entry.frequency = types::frequency::EveryNDays{2};
  s.entry.max_concurrent = 5;
  // EveryNDays of 2 opens on days 20000 and 20002 and skips 20001.
  EXPECT_EQ(entries(run_ok(s, {}, far_expiry_days(3, {570}))),
            (std::vector<market::Timestamp>{{20000, 570}, {20002, 570}}));
}

// A rule close on a bar blocks entry on that bar, so the next entry is at 09:35 on day 20001. The
// target crossing between bars (from -100 to -40, past -50 at 09:34:10) lets the 09:35 bar open
// again.
TEST(RunBacktest, OnExitWaitsOutTheBarOfARuleCloseButNotOfATarget) {
  StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 30);
  s.entry.frequency = types::frequency::OnExit{};
  s.exit.max_days_in_trade = 1;
  const BacktestResult by_rule = run_ok(s, {}, far_expiry_days(2, {570, 575}));
  EXPECT_EQ(entries(by_rule), (std::vector<market::Timestamp>{{20000, 570}, {20001, 575}}));

  StrategySpec t = strategy({at_strike(kPut, Side::Short, 100)}, 30);
  t.entry.frequency = types::frequency::OnExit{};
  t.exit.profit_target_pct = 50;
  const std::vector<Snapshot> chain = {
      snapshot(20000, 570, 100, {flat(100, 1.0, 20030, kPut)}),
      snapshot(20000, 575, 100, {flat(100, 0.4, 20030, kPut)}),
      snapshot(20000, 580, 100, {flat(100, 0.4, 20030, kPut)}),
  };
  EXPECT_EQ(entries(run_ok(t, no_slippage(), chain)),
            (std::vector<market::Timestamp>{{20000, 570}, {20000, 575}}));
}

TEST(RunBacktest, OpensNothingThatItsOwnBarSettles) {
  // The demo condor at strikes 1 % and 2 % from spot, same day, reopened whenever the last
  // one closes and never closed by a rule, on the default generated chain (5-minute bars
  // to 16:00, three expiries a day): no position opens in an expiry that its own entry bar
  // settles (PM: today's at 16:00; AM: today's at any bar).
  const auto chain = synth::synth_chain({});
  ASSERT_TRUE(chain);
  StrategySpec s = synth::demo_strategy();
  s.legs[0].strike = types::strike::OffsetPct{-1};
  s.legs[2].strike = types::strike::OffsetPct{1};
  s.entry.frequency = types::frequency::OnExit{};
  s.exit = {};
  for (const Settlement settlement : {Settlement::Pm, Settlement::Am}) {
    BacktestConfig config;
    config.settlement = settlement;
    const BacktestResult r = run_ok(s, config, *chain);
    ASSERT_FALSE(r.trades.empty());
    std::size_t at_the_close = 0;
    for (const Trade& t : r.trades) {
      const market::Timestamp at = t.entry_time;
      const bool settles_today = settlement == Settlement::Am || at.minute_et == 960;
      at_the_close += at.minute_et == 960;
      for (const TradeLeg& l : t.legs) {
        // When the entry bar settles today's expiry, each leg must expire on a later day.
        EXPECT_TRUE(l.expiry > at.date || !settles_today) << at.date << " " << at.minute_et;
      }
    }
    // Under PM settlement the 16:00 bar opens in the next day's expiry (1 day from DTE 0 is
    // within its tolerance); under AM the next one opens at the 09:30 bar that settles it.
    EXPECT_EQ(at_the_close > 0, settlement == Settlement::Pm);
  }
}

// Spot is 100, with puts at 90 and 95 and calls at 105 and 110, all priced flat and expiring on
// day 20030. In these tests one condor needs a margin of 380.
std::vector<Snapshot> condor_bars(int days, std::vector<market::MinuteOfDay> bars) {
  std::vector<Snapshot> chain;
  for (int d = 0; d < days; ++d) {
    for (market::MinuteOfDay m : bars) {
      chain.push_back(snapshot(20000 + d, m, 100,
                               {flat(90, 0.40, 20030, kPut), flat(95, 1.00, 20030, kPut),
                                flat(105, 1.00, 20030, kCall), flat(110, 0.40, 20030, kCall)}));
    }
  }
  return chain;
}

StrategySpec condor() {
  return strategy({at_strike(kPut, Side::Short, 95), at_strike(kPut, Side::Long, 90),
                   at_strike(kCall, Side::Short, 105), at_strike(kCall, Side::Long, 110)},
                  30);
}

TEST(RunBacktest, PercentOfCapitalSizing) {
  StrategySpec s = condor();
  s.sizing = types::sizing::PercentOfCapital{50};
  const BacktestResult r = run_ok(s, no_slippage(), condor_bars(1, {570, 575}));
  ASSERT_EQ(r.trades.size(), 1u);
  // 50 % of 100000 is 50000, and 50000 / 380 = 131.6, which gives 131 contracts.
  for (const TradeLeg& l : r.trades[0].legs) EXPECT_EQ(l.quantity, 131u);  // 50000 / 380
  EXPECT_NEAR(r.trades[0].margin, 131 * 380, 1e-6);
  EXPECT_NEAR(r.stats.max_margin_used, 131 * 380, 1e-6);
  // A margin of 49780 is 49.78 % of the capital of 100000.
  EXPECT_NEAR(r.stats.max_margin_pct, 131 * 380 / 1000.0, 1e-9);
}

TEST(RunBacktest, RefusedEntriesCountOncePerRun) {
  // 10 bars a day from 09:35 on, after one bar before the entry time; every entry needs
  // more margin than the account holds.
  std::vector<market::MinuteOfDay> bars = {570};
  for (int i = 0; i < 10; ++i) bars.push_back(static_cast<market::MinuteOfDay>(575 + 5 * i));
  BacktestConfig small = no_slippage();
  small.starting_capital = 379;
  const BacktestResult r = run_ok(condor(), small, condor_bars(2, bars));
  EXPECT_TRUE(r.trades.empty());
  EXPECT_EQ(r.stats.skipped_entries, 1u);  // entry time 09:30: one run over both days
  StrategySpec late = condor();
  late.entry.time_et = "09:35";
  // With an entry time of 09:35, the 09:30 bar of day 20001 is not an entry bar; it breaks the run
  // of refusals, so each day counts once.
  EXPECT_EQ(run_ok(late, small, condor_bars(2, bars)).stats.skipped_entries, 2u);

  // Percent sizing: a budget below one trial margin is a refusal too.
  StrategySpec percent = condor();
  percent.entry.time_et = "09:35";
  // 0.1 % of 100000 is 100, which is below one condor's 380.
  percent.sizing = types::sizing::PercentOfCapital{0.1};
  EXPECT_EQ(run_ok(percent, no_slippage(), condor_bars(2, bars)).stats.skipped_entries, 2u);

  // A trial margin of 0 (a long option bought for nothing) is refused.
  StrategySpec free = strategy({at_strike(kPut, Side::Long, 100)}, 30);
  free.sizing = types::sizing::PercentOfCapital{10};
  const auto zero_priced = put_day(20000, {570, 575}, {0, 0}, 20030);
  const BacktestResult none = run_ok(free, {}, zero_priced);
  EXPECT_TRUE(none.trades.empty());
  EXPECT_EQ(none.stats.skipped_entries, 1u);
}

TEST(RunBacktest, RefusedCountHasAStartOfRunAndEnd) {
  // The first bar refuses (margin 380 over 379), an entry window closes it, then refuses.
  BacktestConfig small = no_slippage();
  small.starting_capital = 379;
  // Three refused bars in a row count as one.
  EXPECT_EQ(run_ok(condor(), small, condor_bars(1, {570, 575, 580})).stats.skipped_entries, 1u);
  small.starting_capital = 380;  // exactly the margin: opened
  EXPECT_EQ(run_ok(condor(), small, condor_bars(1, {570})).trades.size(), 1u);
}

// The same-day expiry would meet at_dte 0 at once. The entry is dropped rather than refused: there
// is no trade and skipped_entries stays 0.
TEST(RunBacktest, SameDayExpiryWithAtDteZeroIsDropped) {
  StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 0);
  s.exit.at_dte = 0;
  const BacktestResult r = run_ok(s, {}, put_day(20000, {570, 575, 580}, {1.0, 1.0, 1.0}, 20000));
  EXPECT_TRUE(r.trades.empty());
  EXPECT_EQ(r.stats.skipped_entries, 0u);
}

// Costs come from the config argument, and the strategy's own config is ignored. One contract at 1
// per contract, opened and closed, gives 2.
TEST(RunBacktest, UsesTheConfigurationArgumentNotTheStrategys) {
  StrategySpec s = strategy({at_strike(kPut, Side::Short, 100)}, 30);
  s.config.commission_per_contract = 100;
  BacktestConfig config;
  config.commission_per_contract = 1;
  const BacktestResult r = run_ok(s, config, far_expiry_days(1, {570, 575}));
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].commissions, 2);
}

}  // namespace
}  // namespace engine::sim
