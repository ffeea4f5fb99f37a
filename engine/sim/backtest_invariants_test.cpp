// Properties that every run must have, checked on random strategies over synthetic chains.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/sim/backtest.h"
#include "engine/sim/sim_test_support.h"
#include "engine/synth/demo_strategy.h"
#include "engine/synth/synth_chain.h"
#include "platform/json/json.h"

namespace engine::sim {
namespace {

using types::OptionType;
using types::Side;
using types::StrategySpec;
using types::StrikeSelector;

// Draws strategies and configurations from one seeded 64-bit Mersenne Twister, so a seed always
// gives the same sequence. next and config share that stream, so the order of their calls shapes
// every later draw.
class RandomStrategies {
 public:
  explicit RandomStrategies(std::uint64_t seed) : random_(seed) {}

  // Every draw passes run_backtest's start checks (at least one leg, a size above 0,
  // max_concurrent of at least 1, valid HH:MM times), because check_run expects every run to
  // succeed.
  StrategySpec next() {
    // pick's bounds are inclusive, so this gives 1 to 4 legs.
    const int legs = pick(1, 4);
    std::vector<types::LegSpec> spec;
    for (int i = 0; i < legs; ++i) {
      const auto right = chance(0.5) ? OptionType::Call : OptionType::Put;
      const auto side = chance(0.5) ? Side::Short : Side::Long;
      const int mode = pick(0, 2);
      // Mode 0, 1 or 2 picks a delta target, a percentage offset or an absolute strike.
      const StrikeSelector strike =
          mode == 0   ? StrikeSelector(types::strike::Delta{uniform(0.05, 0.5)})
          : mode == 1 ? StrikeSelector(types::strike::OffsetPct{uniform(-4, 4)})
                      : StrikeSelector(types::strike::Absolute{uniform(4800, 5200)});
      spec.push_back(test::leg(right, side, strike, static_cast<std::uint32_t>(pick(1, 2))));
      // About one leg in five gets its own days to expiry, from 0 to 2.
      if (chance(0.2)) spec.back().dte_override = static_cast<std::uint32_t>(pick(0, 2));
    }
    // Six bytes hold "HH:MM" and its terminator; the entry time falls between 09:00 and 14:59.
    char entry[6];
    std::snprintf(entry, sizeof entry, "%02d:%02d", pick(9, 14), pick(0, 59));
    StrategySpec s = test::strategy(std::move(spec), static_cast<std::uint32_t>(pick(0, 2)), entry);
    s.entry.max_concurrent = static_cast<std::uint32_t>(pick(1, 3));
    const int frequency = pick(0, 2);
    if (frequency == 0) s.entry.frequency = types::frequency::Daily{};
    // EveryNDays of 0 is drawn too; in backtest_test it opens at every bar up to the concurrency
    // limit.
    if (frequency == 1)
      s.entry.frequency = types::frequency::EveryNDays{static_cast<std::uint32_t>(pick(0, 2))};
    if (frequency == 2) s.entry.frequency = types::frequency::OnExit{};
    if (chance(0.6)) s.exit.profit_target_pct = uniform(10, 90);
    if (chance(0.6)) s.exit.stop_loss_pct = uniform(20, 300);
    if (chance(0.4)) s.exit.time_et = chance(0.5) ? "15:45" : "13:10";
    if (chance(0.3)) s.exit.at_dte = static_cast<std::uint32_t>(pick(0, 1));
    if (chance(0.3)) s.exit.max_days_in_trade = static_cast<std::uint32_t>(pick(0, 2));
    if (chance(0.3)) {
      s.sizing = types::sizing::PercentOfCapital{uniform(1, 60)};
    } else {
      s.sizing = types::sizing::Contracts{static_cast<std::uint32_t>(pick(1, 3))};
    }
    return s;
  }

  BacktestConfig config() {
    BacktestConfig c;
    c.slippage = uniform(0, 1);
    c.margin_model = static_cast<margin::MarginModel>(pick(0, 2));
    c.settlement = chance(0.5) ? Settlement::Pm : Settlement::Am;
    // One configuration in five starts with 5000 instead of the default capital.
    if (chance(0.2)) c.starting_capital = 5000;
    return c;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::mt19937_64 random_;
};

// Six sessions of 10-minute bars with 8 strikes each side; the seed fixes the chain. A failed
// generation is recorded and leaves an empty chain.
std::vector<market::Snapshot> small_chain(std::uint64_t seed) {
  synth::SynthConfig settings;
  settings.sessions = 6;
  settings.bar_minutes = 10;
  settings.strikes_each_side = 8;
  settings.seed = seed;
  settings.annual_vol = 0.4;
  auto chain = synth::synth_chain(settings);
  EXPECT_TRUE(chain.has_value());
  return chain ? std::move(*chain) : std::vector<market::Snapshot>{};
}

// Runs `s` and checks every property a run must have; answers the number of trades.
std::size_t check_run(const StrategySpec& s, const BacktestConfig& config,
                      const std::vector<market::Snapshot>& chain, const ChainIndex& shared) {
  // This first run reads the raw chain; the same strategy is run again below from the shared
  // index.
  const auto result = run_backtest(s, config, chain);
  EXPECT_TRUE(result.has_value());
  if (!result) return 0;
  const BacktestResult& r = *result;

  double cash = config.starting_capital;
  for (const Trade& t : r.trades) {
    // pnl is compared exactly, so it must be computed as exit less entry less commissions in this
    // order.
    EXPECT_EQ(t.pnl, t.exit_value - t.entry_value - t.commissions);
    EXPECT_LE(t.entry_time, t.exit_time);
    EXPECT_LE(t.exit_second, 59);
    // Only stop loss and profit target closes may land between bars, at a nonzero second; every
    // other reason closes on a bar.
    if (t.exit_second != 0) {
      EXPECT_TRUE(t.reason == ExitReason::StopLoss || t.reason == ExitReason::ProfitTarget);
    }
    EXPECT_EQ(t.legs.size(), s.legs.size());
    EXPECT_GE(t.margin, 0);
    cash += t.pnl;
  }
  // There is one equity point per snapshot, at that snapshot's time, even when nothing trades.
  EXPECT_EQ(r.equity_curve.size(), chain.size());
  for (std::size_t i = 0; i < chain.size() && i < r.equity_curve.size(); ++i) {
    EXPECT_EQ(r.equity_curve[i].time, chain[i].time);
  }
  // The curve ends at final_equity, and final_equity must equal the capital plus the pnl summed
  // over the trade ledger.
  EXPECT_EQ(r.equity_curve.back().equity, r.stats.final_equity);
  EXPECT_EQ(r.stats.final_equity, cash);
  EXPECT_EQ(r.stats.trades, r.trades.size());

  // Written, read back as the export command reads it, and written again: the same text.
  const std::string text = platform::json::to_text(r);
  // parse followed by from_value is the export command's path, rather than from_text.
  const auto value = platform::json::parse(text);
  EXPECT_TRUE(value.has_value());
  if (value) {
    const auto back = platform::json::from_value<BacktestResult>(*value);
    EXPECT_TRUE(back.has_value());
    if (back) {
      EXPECT_EQ(platform::json::to_text(*back), text);
    }
  }

  // The shared index and the statistics-only run give the same figures, bit for bit.
  const auto again = run_backtest(s, config, shared);
  EXPECT_TRUE(again.has_value());
  if (again) {
    // The defaulted == compares trades, curve and stats with exact double equality.
    EXPECT_EQ(*again, r);
  }
  // The statistics-only entry point must agree with the stats of the full run.
  const auto stats = run_backtest_stats(s, config, shared);
  EXPECT_TRUE(stats.has_value());
  if (stats) {
    EXPECT_EQ(*stats, r.stats);
  }
  return r.trades.size();
}

// 3 chains times 60 runs come from one generator seeded 11. SCOPED_TRACE names the chain seed and
// run in a failure, so the failing case can be found again.
TEST(BacktestInvariants, HoldOnRandomStrategies) {
  RandomStrategies random(11);
  std::size_t trades_seen = 0;
  for (std::uint64_t chain_seed : {1, 2, 3}) {
    const std::vector<market::Snapshot> chain = small_chain(chain_seed);
    const ChainIndex shared(chain);
    for (int run = 0; run < 60; ++run) {
      SCOPED_TRACE("chain " + std::to_string(chain_seed) + " run " + std::to_string(run));
      const StrategySpec s = random.next();
      // config() is drawn after next(), so changing this order changes every later strategy.
      trades_seen += check_run(s, random.config(), chain, shared);
    }
  }
  EXPECT_GT(trades_seen, 100u);  // the random strategies do trade
}

TEST(BacktestInvariants, HoldForTheDemoStrategyOnTheDefaultChain) {
  const auto chain = synth::synth_chain({});
  ASSERT_TRUE(chain.has_value());
  const ChainIndex shared(*chain);
  const StrategySpec demo = synth::demo_strategy();
  // One same-day condor a day, each closed that day by its target, stop or time.
  EXPECT_EQ(check_run(demo, demo.config, *chain, shared), 20u);
  const auto r = run_backtest(demo, demo.config, *chain);
  ASSERT_TRUE(r.has_value());
  for (const Trade& t : r->trades) {
    // Minute 575 is 09:35.
    EXPECT_EQ(t.entry_time.minute_et, 575);
    EXPECT_EQ(t.exit_time.date, t.entry_time.date);
    // No trade of the demo is left open until the data runs out.
    EXPECT_NE(t.reason, ExitReason::EndOfData);
    EXPECT_GT(t.margin, 0);
  }
}

}  // namespace
}  // namespace engine::sim
