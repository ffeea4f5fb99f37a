#include "engine/sim/entry_refusal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/sim/backtest.h"
#include "engine/sim/position.h"
#include "engine/sim/sim_test_support.h"
#include "platform/json/json.h"

namespace engine::sim {
namespace {

using margin::MarginModel;
using market::Quote;
using market::Snapshot;
using test::at_strike;
using types::LegSpec;
using types::OptionType;
using types::Side;
using types::StrategySpec;

constexpr OptionType kCall = OptionType::Call;
constexpr OptionType kPut = OptionType::Put;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Five strikes a right around a spot of 100, with a zero bid, a put quoted under its
// intrinsic value, a crossed quote and a quote of nothing among them; and a later expiry
// that no leg takes.
Snapshot candidates() {
  return test::snapshot(20000, 600, 100,
                        {{80, 0, 0.10, 20000, kPut},
                         {90, 0.5, 0.7, 20000, kPut},
                         {100, 3, 3.4, 20000, kPut},
                         {110, 9.5, 9.7, 20000, kPut},
                         {120, 21, 19, 20000, kPut},
                         {80, 20, 21, 20000, kCall},
                         {90, 10.2, 10.6, 20000, kCall},
                         {100, 3.1, 3.5, 20000, kCall},
                         {110, 0.4, 0.6, 20000, kCall},
                         {120, 0, 0, 20000, kCall},
                         {100, 2, 2.2, 20001, kPut},
                         {100, 2, 2.2, 20001, kCall}});
}

struct Shape {
  const char* what;
  std::vector<LegSpec> legs;
  double floor;  // with the index model, 1 contract, multiplier 100
};

std::vector<Shape> shapes() {
  return {
      {"short put", {at_strike(kPut, Side::Short, 0)}, 800},     // 10 % of the lowest strike
      {"short call", {at_strike(kCall, Side::Short, 0)}, 1000},  // 10 % of the spot
      {"strangle", {at_strike(kPut, Side::Short, 0), at_strike(kCall, Side::Short, 0)}, 1000},
      {"condor",
       {at_strike(kPut, Side::Short, 0), at_strike(kPut, Side::Long, 0),
        at_strike(kCall, Side::Short, 0), at_strike(kCall, Side::Long, 0)},
       0},  // covered: no bound
      {"put ratio", {at_strike(kPut, Side::Short, 0, 2), at_strike(kPut, Side::Long, 0)}, 800},
      {"two short calls",
       {at_strike(kCall, Side::Short, 0), at_strike(kCall, Side::Short, 0, 2),
        at_strike(kCall, Side::Long, 0)},
       1000},
      {"long call", {at_strike(kCall, Side::Long, 0)}, 0},
      {"three puts short, a call short",
       {at_strike(kPut, Side::Short, 0, 3), at_strike(kCall, Side::Short, 0),
        at_strike(kPut, Side::Long, 0)},
       1600},  // two uncovered puts, carried by one leg of 3
  };
}

// Calls f with every choice of one quote per leg among the quotes of its right and expiry.
template <class F>
void each_choice(const StrategySpec& s, const std::vector<const ExpiryQuotes*>& groups, F f) {
  std::vector<std::uint32_t> chosen(s.legs.size());
  std::vector<std::size_t> at(s.legs.size(), 0);
  while (true) {
    for (std::size_t l = 0; l < s.legs.size(); ++l) {
      chosen[l] = groups[l]->quotes(s.legs[l].option_type)[at[l]];
    }
    f(chosen);
    std::size_t l = 0;
    for (; l < s.legs.size(); ++l) {
      if (++at[l] < groups[l]->quotes(s.legs[l].option_type).size()) break;
      at[l] = 0;
    }
    if (l == s.legs.size()) return;
  }
}

TEST(MarginFloor, BelowTheMarginOfEveryChoiceOfQuotes) {
  const Snapshot s = candidates();
  const SnapshotIndex index(s);
  std::size_t checked = 0;
  for (const Shape& shape : shapes()) {
    const StrategySpec strategy = test::strategy(shape.legs, 0);
    std::vector<const ExpiryQuotes*> groups;
    ASSERT_TRUE(choose_expiries(strategy, Settlement::Pm, s, index, true, 20000, groups));
    for (const MarginModel model : {MarginModel::Index, MarginModel::Equity, MarginModel::Cash}) {
      for (const double slippage : {0.0, 0.5, 1.0, kNan, -1.0}) {
        for (const double multiplier : {100.0, 1.0}) {
          for (const std::uint32_t contracts : {1u, 2u}) {
            BacktestConfig config;
            config.margin_model = model;
            config.slippage = slippage;
            config.contract_multiplier = multiplier;
            const double floor = margin_floor(strategy, config, s, groups, contracts);
            if (model == MarginModel::Index && multiplier == 100 && contracts == 1) {
              EXPECT_EQ(floor, shape.floor) << shape.what;
            }
            each_choice(strategy, groups, [&](const std::vector<std::uint32_t>& quotes) {
              const auto position = fill_position(strategy, config, s, quotes, contracts);
              ASSERT_TRUE(position);
              EXPECT_LE(floor, position->margin) << shape.what << " " << quotes[0];
              EXPECT_LE(quotes_margin_floor(strategy, config, s, quotes, contracts),
                        position->margin)
                  << shape.what << " " << quotes[0];
              EXPECT_GE(quotes_margin_floor(strategy, config, s, quotes, contracts), floor)
                  << shape.what << " " << quotes[0];
              ++checked;
            });
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 10000u);
}

TEST(MarginFloor, NoBoundWithoutNumbers) {
  const StrategySpec strangle =
      test::strategy({at_strike(kPut, Side::Short, 0), at_strike(kCall, Side::Short, 0)}, 0);
  struct Case {
    const char* what;
    double spot;
    double strike;  // of an added put
    double multiplier;
  };
  const Case cases[] = {
      {"spot not a number", kNan, 90, 100},
      {"infinite spot", kInf, 90, 100},
      {"strike not a number", 100, kNan, 100},
      {"infinite strike", 100, -kInf, 100},
      {"multiplier 0", 100, 90, 0},
      {"negative multiplier", 100, 90, -100},
      {"multiplier not a number", 100, 90, kNan},
      {"infinite multiplier", 100, 90, kInf},
  };
  for (const Case& c : cases) {
    Snapshot s = candidates();
    s.spot = c.spot;
    s.quotes.push_back({c.strike, 1, 1.2, 20000, kPut});
    const SnapshotIndex index(s);
    std::vector<const ExpiryQuotes*> groups;
    ASSERT_TRUE(choose_expiries(strangle, Settlement::Pm, s, index, true, 20000, groups));
    BacktestConfig config;
    config.contract_multiplier = c.multiplier;
    EXPECT_EQ(margin_floor(strangle, config, s, groups, 1), 0) << c.what;
  }
}

// The strategy of a broke trader: a same-day strangle by delta, with its exits.
StrategySpec strangle() {
  StrategySpec s = test::strategy({test::leg(kPut, Side::Short, types::strike::Delta{0.16}),
                                   test::leg(kCall, Side::Short, types::strike::Delta{0.16})},
                                  0, "09:45");
  s.exit.profit_target_pct = 50;
  s.exit.stop_loss_pct = 200;
  s.exit.time_et = "15:45";
  return s;
}

const std::vector<Snapshot>& small_chain() {
  static const std::vector<Snapshot> chain = test::synth_days(4, 15, 10, 30);
  return chain;
}

std::string run_text(const StrategySpec& s, const BacktestConfig& config, RunOptions options,
                     const std::vector<Snapshot>& chain = small_chain(),
                     ChainIndex::Use use = ChainIndex::Use::Shared) {
  const ChainIndex index(chain, use);
  const auto result = run_backtest(s, config, index, options);
  EXPECT_TRUE(result);
  return result ? platform::json::to_text(*result) : std::string();
}

// Every attempt in full: each strike solved, each position filled.
constexpr RunOptions kFull{.refusal_shortcut = false, .delta_search = false};

TEST(RefusedForCash, RunsAreTheSameWithAndWithoutTheShortcut) {
  struct Variant {
    const char* what;
    void (*set)(StrategySpec&, BacktestConfig&);
  };
  const Variant variants[] = {
      {"strangle", [](StrategySpec&, BacktestConfig&) {}},
      {"percent of capital",
       [](StrategySpec& s, BacktestConfig&) { s.sizing = types::sizing::PercentOfCapital{30}; }},
      {"two contracts",
       [](StrategySpec& s, BacktestConfig&) { s.sizing = types::sizing::Contracts{2}; }},
      {"equity model",
       [](StrategySpec&, BacktestConfig& c) { c.margin_model = MarginModel::Equity; }},
      {"cash model", [](StrategySpec&, BacktestConfig& c) { c.margin_model = MarginModel::Cash; }},
      {"am settlement", [](StrategySpec&, BacktestConfig& c) { c.settlement = Settlement::Am; }},
      {"dropped by its exit DTE", [](StrategySpec& s, BacktestConfig&) { s.exit.at_dte = 0; }},
      {"a leg of quantity 0", [](StrategySpec& s, BacktestConfig&) { s.legs[1].quantity = 0; }},
      {"no same-day expiry",
       [](StrategySpec& s, BacktestConfig&) { s.entry.dte = 20; }},  // no expiry within 5 days
      {"condor by delta",
       [](StrategySpec& s, BacktestConfig&) {
         s.legs.push_back(test::leg(kPut, Side::Long, types::strike::Delta{0.05}));
         s.legs.push_back(test::leg(kCall, Side::Long, types::strike::Delta{0.05}));
       }},
      {"other deltas",
       [](StrategySpec& s, BacktestConfig&) {
         s.legs[0].strike = types::strike::Delta{-0.3};
         s.legs[1].strike = types::strike::Delta{0.05};
       }},
      {"a put spread and a call by offset",
       [](StrategySpec& s, BacktestConfig&) {
         s.legs.push_back(test::leg(kPut, Side::Long, types::strike::Delta{0.1}));
         s.legs[1].strike = types::strike::OffsetPct{1.0};
       }},
      {"two short puts",
       [](StrategySpec& s, BacktestConfig&) {
         s.legs.push_back(test::leg(kPut, Side::Short, types::strike::Delta{0.25}, 2));
       }},
      {"slippage", [](StrategySpec&, BacktestConfig& c) { c.slippage = 1; }},
      {"condor at strikes",
       [](StrategySpec& s, BacktestConfig&) {
         s.legs = {at_strike(kPut, Side::Short, 4950), at_strike(kPut, Side::Long, 4900),
                   at_strike(kCall, Side::Short, 5050), at_strike(kCall, Side::Long, 5100)};
         s.entry.frequency = types::frequency::OnExit{};
       }},
  };
  // Plenty; about one strangle's margin (71,000 to 73,000 here, so that some entries are
  // taken and some refused); below it; below any strike's; nothing; in debt.
  for (const double capital : {1e7, 74000.0, 71500.0, 60000.0, 30000.0, 0.0, -5000.0}) {
    for (const Variant& v : variants) {
      StrategySpec s = strangle();
      BacktestConfig config;
      config.starting_capital = capital;
      v.set(s, config);
      const std::string full = run_text(s, config, kFull);
      EXPECT_EQ(run_text(s, config, {}), full) << v.what << " " << capital;
      EXPECT_EQ(run_text(s, config, {.refusal_shortcut = false}), full) << v.what << " " << capital;
      EXPECT_EQ(run_text(s, config, {.delta_search = false}), full) << v.what << " " << capital;
      EXPECT_EQ(run_text(s, config, {}, small_chain(), ChainIndex::Use::OneRun), full)
          << v.what << " " << capital;
    }
  }
  // Both outcomes occur: the plain strangle trades with plenty and is refused without.
  const auto stats = [](double capital) {
    BacktestConfig config;
    config.starting_capital = capital;
    return run_backtest(strangle(), config, small_chain())->stats;
  };
  EXPECT_EQ(stats(1e7).trades, 4u);
  EXPECT_GT(stats(71500).trades, 0u);
  EXPECT_GT(stats(71500).skipped_entries, 0u);
  EXPECT_EQ(stats(30000).trades, 0u);
  EXPECT_EQ(stats(30000).skipped_entries, 4u);  // one refused run a day
}

// A chain of the shape of a loaded same-day chain: minute bars, 201 strikes 5 apart.
const std::vector<Snapshot>& minute_chain() {
  static const std::vector<Snapshot> chain = test::synth_days(2, 1, 5, 100, 2);
  return chain;
}

// The case the shortcuts are for: cash just below the margin of the strikes chosen, above
// that of strikes far out; then barely below it, and just above.
TEST(RefusedForCash, JustShortRunsAreTheSame) {
  const std::vector<Snapshot>& chain = minute_chain();
  const auto taken = run_backtest(strangle(), {}, chain);
  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->trades.size(), 2u);
  double smallest = kInf;
  for (const auto& t : taken->trades) smallest = std::fmin(smallest, t.margin);
  std::size_t with_refusals = 0;
  for (const double share : {0.97, 0.995, 1.003}) {
    for (int variant = 0; variant < 4; ++variant) {
      StrategySpec s = strangle();
      BacktestConfig config;
      config.starting_capital = smallest * share;
      if (variant == 1) s.sizing = types::sizing::PercentOfCapital{100};
      if (variant == 2) config.settlement = Settlement::Am;
      if (variant == 3) s.legs[0].strike = types::strike::Delta{0.3};
      const std::string full = run_text(s, config, kFull, chain);
      EXPECT_EQ(run_text(s, config, {}, chain), full) << share << " " << variant;
      EXPECT_EQ(run_text(s, config, {}, chain, ChainIndex::Use::OneRun), full)
          << share << " " << variant;
      with_refusals += run_backtest(s, config, chain)->stats.skipped_entries > 0 ? 1 : 0;
    }
  }
  EXPECT_GE(with_refusals, 8u);
}

// Runs of many configurations at once on one shared index, as a sweep runs them, each as it
// runs alone in full.
TEST(RefusedForCash, RunsSharingAnIndexAreTheSame) {
  const ChainIndex index(small_chain());
  const double capitals[] = {1e7, 74000, 72500, 71500, 71000, 60000, 30000, 0};
  std::vector<std::string> shared(std::size(capitals) * 2);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < shared.size(); ++k) {
    threads.emplace_back([&, k] {
      StrategySpec s = strangle();
      if (k % 2) s.exit.profit_target_pct = 25;
      BacktestConfig config;
      config.starting_capital = capitals[k / 2];
      const auto result = run_backtest(s, config, index);
      shared[k] = result ? platform::json::to_text(*result) : std::string();
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < shared.size(); ++k) {
    StrategySpec s = strangle();
    if (k % 2) s.exit.profit_target_pct = 25;
    BacktestConfig config;
    config.starting_capital = capitals[k / 2];
    EXPECT_EQ(shared[k], run_text(s, config, kFull)) << k;
  }
}

// Each refusal told from brackets, or from the quotes chosen, is one the full attempt makes:
// the strikes chosen in full, the position filled, its margin above the free cash.
TEST(RefusedWithinBrackets, OnlyWhatTheFullAttemptRefuses) {
  const std::vector<Snapshot>& chain = minute_chain();
  const ChainIndex index(chain, ChainIndex::Use::OneRun);
  const StrategySpec s = strangle();
  std::vector<DeltaSearch> searches(s.legs.size());
  std::size_t told = 0, quoted = 0, attempts = 0;
  for (std::size_t bar = 0; bar + 1 < chain.size(); bar += 3) {
    const Snapshot& snapshot = chain[bar];
    const SnapshotIndex& at = index.at(bar);
    const market::DayNumber next = chain[bar + 1].time.date;
    const auto quotes = choose_quotes(s, Settlement::Pm, snapshot, at, true, next);
    if (!quotes) continue;
    const double margin = fill_position(s, {}, snapshot, *quotes, 1)->margin;
    for (const double share : {0.9, 0.97, 0.99, 0.999, 1.0, 1.001, 1.1}) {
      ++attempts;
      const double cash = margin * share;
      const bool full = margin > cash;
      if (refused_within_brackets(s, {}, snapshot, at, true, next, cash, 0, searches)) {
        ++told;
        EXPECT_TRUE(full) << bar << " " << share;
      }
      if (refused_with_quotes(s, {}, snapshot, *quotes, cash, 0)) {
        ++quoted;
        EXPECT_TRUE(full) << bar << " " << share;
      }
    }
  }
  EXPECT_GT(attempts, 1000u);
  EXPECT_GT(told, attempts / 5);
  EXPECT_GT(quoted, attempts / 3);
}

TEST(RefusedForCash, DecidesOnlyWhatTheCashDecides) {
  const std::vector<Snapshot>& chain = small_chain();
  const ChainIndex index(chain);
  std::size_t bar = 1;  // 09:45 of the first day
  ASSERT_EQ(chain[bar].time.minute_et, 585);
  const auto refused = [&](const StrategySpec& s, double cash, double in_use = 0) {
    return refused_for_cash(s, {}, chain[bar], index.at(bar), true, chain[bar].time.date, cash,
                            in_use);
  };
  const StrategySpec s = strangle();
  EXPECT_FALSE(refused(s, 1e6));
  EXPECT_FALSE(refused(s, 60000));  // below the strangle's margin, above the floor's
  EXPECT_TRUE(refused(s, 30000));
  EXPECT_TRUE(refused(s, 1e6, 990000));  // the rest is tied up
  StrategySpec percent = s;
  percent.sizing = types::sizing::PercentOfCapital{1};  // 1 % of a million: not 1 contract
  EXPECT_TRUE(refused(percent, 1e6));
  StrategySpec dropped = s;
  dropped.exit.at_dte = 0;  // dropped before the margin is looked at: not a refusal
  EXPECT_FALSE(refused(dropped, 0));
  StrategySpec far = s;
  far.entry.dte = 20;  // no expiry fits: nothing opens, nothing is refused
  EXPECT_FALSE(refused(far, 0));

  // A delta leg whose quotes have no implied volatility takes no strike: not a refusal.
  Snapshot no_volatility = candidates();
  for (Quote& q : no_volatility.quotes) {
    if (q.right == kPut) q.bid = q.ask = 0;
  }
  const SnapshotIndex quiet(no_volatility);
  EXPECT_FALSE(refused_for_cash(s, {}, no_volatility, quiet, true, 20000, 0, 0));
  EXPECT_TRUE(
      refused_for_cash(s, {}, candidates(), SnapshotIndex(candidates()), true, 20000, 0, 0));
}

}  // namespace
}  // namespace engine::sim
