/*
 * Tests run_sweep on one shared synthetic chain. Each test builds a SweepSpec from the demo
 * strategy plus axes and runs it. It then checks either the error the sweep stops at, or that each
 * run's statistics equal those of a plain run_backtest of the same combination. Other tests check
 * that the thread count does not change the answer, that cash refusals match full entry attempts,
 * and that errors, results and specs survive a JSON round trip.
 */
#include "engine/sweep/sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/sim/backtest.h"
#include "engine/sim/sim_test_support.h"
#include "engine/synth/demo_strategy.h"
#include "engine/synth/synth_chain.h"
#include "platform/json/json.h"
#include "platform/pool/pool.h"

namespace engine::sweep {
namespace {

// The top of the unsigned 64-bit range, used to check that a leg index or a count this large is
// reported as given rather than wrapped.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A small synthetic chain: a few sessions of half-hour bars.
const std::vector<market::Snapshot>& chain() {
  // Built on the first call and kept for the rest of the test binary, so every test that uses
  // run() sweeps the same 6 sessions of 30-minute bars with 12 strikes either side.
  static const std::vector<market::Snapshot> snapshots = [] {
    synth::SynthConfig settings;
    settings.sessions = 6;
    settings.bar_minutes = 30;
    settings.strikes_each_side = 12;
    return *synth::synth_chain(settings);
  }();
  return snapshots;
}

// The axes keep the order given, and that order decides the run order and the meaning of each
// run's indices.
SweepSpec demo_sweep(std::vector<SweepAxis> axes) {
  return {synth::demo_strategy(), std::move(axes)};
}

// Sweeps with the base strategy's own config; the cash test calls run_sweep directly because it
// needs to vary the config.
std::expected<SweepResult, SweepError> run(const SweepSpec& spec) {
  return run_sweep(spec, spec.base.config, chain());
}

// The values 1..n, for example counting(3) = {1, 2, 3}; only the length matters to the tests that
// use it.
std::vector<std::uint32_t> counting(std::size_t n) {
  std::vector<std::uint32_t> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<std::uint32_t>(i + 1);
  return values;
}

// The axes are checked one at a time in list order, each for emptiness and then for the running
// product. An empty first axis therefore wins over a later 20'000 x 20'000, and 20'000 is reported
// before the empty axis after it is reached. A single axis of 10'001 is refused, while 100 x 100
// passes on to the third axis and fails there at 20'000. An empty axis is labelled with the
// 1-based leg number ("leg 6" for index 5) before the leg's range is checked.
TEST(RunSweep, AxisChecksInListOrder) {
  const struct {
    const char* what;
    std::vector<SweepAxis> axes;
    SweepError error;
  } cases[] = {
      {"empty axis", {axis::Contracts{{1}}, axis::EntryDte{{}}}, EmptyAxis{"entry DTE"}},
      {"empty first axis before huge ones",
       {axis::StopLossPct{{}}, axis::Contracts{counting(20'000)}, axis::EntryDte{counting(20'000)}},
       EmptyAxis{"stop loss %"}},
      {"empty axis of an unknown leg", {axis::LegStrike{5, {}}}, EmptyAxis{"leg 6"}},
      {"leg out of range", {axis::LegStrike{5, {0.1}}}, LegOutOfRange{5}},
      {"largest leg", {axis::LegStrike{kMax, {0.1}}}, LegOutOfRange{kMax}},
      {"one over the limit", {axis::EntryDte{counting(10'001)}}, TooManyCombinations{10'001}},
      {"third axis",
       {axis::Contracts{counting(100)}, axis::EntryDte{counting(100)}, axis::ExitAtDte{{1, 2}}},
       TooManyCombinations{20'000}},
      {"over the limit before an empty axis",
       {axis::Contracts{counting(20'000)}, axis::EntryDte{{}}},
       TooManyCombinations{20'000}},
  };
  // ASSERT stops at the first case that unexpectedly succeeds, because result.error() would be
  // invalid on a value.
  for (const auto& c : cases) {
    auto result = run(demo_sweep(c.axes));
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

// The statistics of a plain run of the base strategy with the given axis values applied.
sim::BacktestStats plain_stats(types::StrategySpec strategy) {
  // On failure this records a test failure and returns default statistics, so the caller's
  // comparison fails as well instead of crashing.
  auto result = sim::run_backtest(strategy, strategy.config, chain());
  EXPECT_TRUE(result.has_value());
  return result ? result->stats : sim::BacktestStats{};
}

// With no axes there is exactly one run, with no indices. The trade count above 0 keeps the
// equality below from passing between two empty results.
TEST(RunSweep, NoAxesRunsTheBaseStrategyOnce) {
  auto result = run(demo_sweep({}));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->axis_labels.empty());
  EXPECT_TRUE(result->axis_values.empty());
  ASSERT_EQ(result->runs.size(), 1u);
  EXPECT_TRUE(result->runs[0].indices.empty());
  EXPECT_GT(result->runs[0].stats.trades, 0u);
  EXPECT_EQ(result->runs[0].stats, plain_stats(synth::demo_strategy()));
}

// The last axis varies fastest, so run k has indices {k / 2, k % 2}. For example, k = 5 gives {2,
// 1}: the target turned off, with 2 contracts. Values are shown as strings, and nullopt is shown
// as "off".
TEST(RunSweep, CombinationsInOrderEachEqualToAPlainRun) {
  const std::vector<std::optional<double>> targets = {25, 50, std::nullopt};
  const std::vector<std::uint32_t> contracts = {1, 2};
  auto result = run(demo_sweep({axis::ProfitTargetPct{targets}, axis::Contracts{contracts}}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->axis_labels, (std::vector<std::string>{"profit target %", "contracts"}));
  EXPECT_EQ(result->axis_values,
            (std::vector<std::vector<std::string>>{{"25", "50", "off"}, {"1", "2"}}));
  ASSERT_EQ(result->runs.size(), 6u);
  for (std::uint64_t k = 0; k < 6; ++k) {
    const SweepRun& r = result->runs[k];
    EXPECT_EQ(r.indices, (std::vector<std::uint64_t>{k / 2, k % 2}));
    types::StrategySpec strategy = synth::demo_strategy();
    strategy.exit.profit_target_pct = targets[k / 2];
    strategy.sizing = types::sizing::Contracts{contracts[k % 2]};
    EXPECT_EQ(r.stats, plain_stats(strategy)) << k;
  }
  // The rule turned off and the sizing doubled both show in the figures.
  EXPECT_NE(result->runs[0].stats, result->runs[4].stats);
  // Runs 0 and 1 differ only in contracts (1 against 2), so the total P&L must move with the
  // sizing.
  EXPECT_NE(result->runs[0].stats.total_pnl, result->runs[1].stats.total_pnl);
}

// Both axes set leg 0's delta and the later axis is applied last. So both runs, whose first-axis
// values 0.1 and 0.2 differ, equal a plain run at 0.3.
TEST(RunSweep, LaterOfRepeatedAxesDecides) {
  auto result = run(demo_sweep({axis::LegStrike{0, {0.1, 0.2}}, axis::LegStrike{0, {0.3}}}));
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->runs.size(), 2u);
  EXPECT_EQ(result->axis_labels, (std::vector<std::string>{"leg 1 delta", "leg 1 delta"}));
  types::StrategySpec strategy = synth::demo_strategy();
  strategy.legs[0].strike = types::strike::Delta{0.3};
  const sim::BacktestStats expected = plain_stats(strategy);
  EXPECT_EQ(result->runs[0].stats, expected);
  EXPECT_EQ(result->runs[1].stats, expected);
}

// 40 x 3 = 120 combinations. Entry time 29 is invalid, so runs k = 87..89 fail, and that one
// failure replaces the whole result. The backtest's own error object is nested as the detail.
TEST(RunSweep, OneBadCombinationFailsTheWholeSweep) {
  std::vector<std::string> times(40, "10:00");
  times[29] = "25:00";
  auto result = run(demo_sweep({axis::EntryTime{times}, axis::Contracts{{1, 2, 3}}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), SweepError(Backtest{sim::BadTime{"25:00"}}));
  EXPECT_EQ(platform::json::to_text(error_object(result.error())),
            R"({"detail":{"detail":"25:00","error":"bad_time"},"error":"backtest"})");
}

// 3 x 3 x 2 = 18 runs, compared in full between 1 thread, 4 threads and the default. Both run
// order and stats must be the same whatever the thread count.
TEST(RunSweep, SameAnswerWithOneAndManyThreads) {
  const SweepSpec spec =
      demo_sweep({axis::LegStrike{0, {0.1, 0.16, 0.25}},
                  axis::StopLossPct{{100, 200, std::nullopt}}, axis::EntryDte{{0, 1}}});
  auto one = platform::pool::with_threads(1, [&] { return run(spec); });
  auto many = platform::pool::with_threads(4, [&] { return run(spec); });
  auto all = run(spec);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one, many);
  EXPECT_EQ(one, all);
  EXPECT_EQ(one->runs.size(), 18u);
}

TEST(RunSweep, RefusalsForCashAsTheFullEntryAttemptsDecideThem) {
  // A same-day strangle by delta at capitals about one strangle's margin, just below it,
  // below it, and below the margin any strike could need, its put's delta swept too (more
  // targets than an expiry keeps searches for): each run as a plain run whose every entry
  // attempt solves every strike and fills its position.
  static const std::vector<market::Snapshot> fine = sim::test::synth_days(4, 15, 10, 30);
  // Only legs 0 and 2 are kept, the short put and the short call, which leaves a strangle without
  // wings.
  types::StrategySpec strangle = synth::demo_strategy();
  strangle.legs = {strangle.legs[0], strangle.legs[2]};
  const std::vector<double> deltas = {0.1, 0.16, 0.25, 0.3, 0.4};
  const SweepSpec spec{strangle, {axis::ProfitTargetPct{{25, 50}}, axis::LegStrike{0, deltas}}};
  // For each capital, every sweep run must match a backtest that has both refusal_shortcut and
  // delta_search turned off.
  for (const double capital : {73000.0, 71500.0, 60000.0, 30000.0}) {
    sim::BacktestConfig config;
    config.starting_capital = capital;
    auto result = run_sweep(spec, config, fine);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->runs.size(), 10u);
    std::uint64_t skipped = 0;
    for (std::uint64_t k = 0; k < 10; ++k) {
      types::StrategySpec strategy = strangle;
      // k / 5 picks the target (k 0..4 give 25, k 5..9 give 50) and k % 5 picks the put's delta,
      // matching the order of the two axes.
      strategy.exit.profit_target_pct = k / 5 ? 50 : 25;
      strategy.legs[0].strike = types::strike::Delta{deltas[k % 5]};
      const sim::ChainIndex index(fine);
      const auto full = sim::run_backtest(strategy, config, index,
                                          {.refusal_shortcut = false, .delta_search = false});
      ASSERT_TRUE(full.has_value());
      EXPECT_EQ(platform::json::to_text(result->runs[k].stats),
                platform::json::to_text(full->stats))
          << capital << " " << k;
      skipped += result->runs[k].stats.skipped_entries;
    }
    // At least one refused entry per capital makes sure the cash rule was really exercised at that
    // capital.
    EXPECT_GT(skipped, 0u) << capital;
  }
}

TEST(SweepJson, ErrorObjectsAndResultRoundTrip) {
  using platform::json::to_text;
  // The detail is the axis label for an empty axis, the count as a number (kMax written out in
  // full), or the nested backtest error object.
  EXPECT_EQ(to_text(error_object(EmptyAxis{"leg 6"})),
            R"({"detail":"leg 6","error":"empty_axis"})");
  EXPECT_EQ(to_text(error_object(TooManyCombinations{kMax})),
            R"({"detail":18446744073709551615,"error":"too_many_combinations"})");
  EXPECT_EQ(to_text(error_object(Backtest{sim::NoLegs{}})),
            R"({"detail":{"error":"no_legs"},"error":"backtest"})");

  auto result = run(demo_sweep({axis::Contracts{{1, 2}}}));
  ASSERT_TRUE(result.has_value());
  const std::string text = to_text(*result);
  // rfind(prefix, 0) == 0 tests that the text begins with the prefix: the keys in order, then each
  // run's indices before its stats.
  EXPECT_EQ(
      text.rfind(
          R"({"axis_labels":["contracts"],"axis_values":[["1","2"]],"runs":[{"indices":[0],"stats":{)",
          0),
      0u)
      << text;
  // Parsing and reading back must give a result equal to the original, stats included.
  auto back = platform::json::from_value<SweepResult>(*platform::json::parse(text));
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, *result);

  // Negative offset values and an exit-time axis holding only nullopt must also survive text and
  // back.
  const SweepSpec spec = demo_sweep({axis::LegStrike{1, {-1, -3}}, axis::ExitTime{{std::nullopt}}});
  auto spec_back = platform::json::from_text<SweepSpec>(to_text(spec));
  ASSERT_TRUE(spec_back.has_value()) << spec_back.error().message();
  EXPECT_EQ(*spec_back, spec);
  // An empty array is refused with a message that names the expected struct and its element count.
  auto wrong = platform::json::from_text<SweepSpec>(R"([])");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_NE(wrong.error().message().find("struct SweepSpec with 2 elements"), std::string::npos)
      << wrong.error().message();
}

}  // namespace
}  // namespace engine::sweep
