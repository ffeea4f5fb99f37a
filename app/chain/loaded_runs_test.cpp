// Runs on the loaded chain through the handler: the gate's table, the settlement it
// fixes, the precedence argument, gate, engine, and runs that outlive the chain they
// started on.
#include "app/chain/loaded_runs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "app/commands/handler.h"
#include "engine/sim/backtest.h"
#include "engine/sweep/sweep.h"
#include "engine/synth/demo_strategy.h"
#include "engine/synth/synth_chain.h"
#include "platform/json/json.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using engine::sim::Settlement;
using testing_support::IpcAnswer;

// Builds three sessions of 15-minute bars. The tests compare against a second call's result held
// in `chain_`, so they rely on two calls giving equal snapshots.
std::vector<engine::market::Snapshot> small_chain() {
  auto chain = engine::synth::synth_chain({.sessions = 3, .bar_minutes = 15});
  EXPECT_TRUE(chain);
  return std::move(*chain);
}

class LoadedRuns : public ::testing::Test {
 protected:
  // Turns a refused send or a missing answer into a failed answer with a marker text, so a
  // comparison fails instead of dereferencing nothing.
  IpcAnswer call(const std::string& command, const std::string& arguments) {
    auto sent = host_.send(command, arguments);
    if (!sent) return {false, "\"not taken\""};
    auto answer = sent->wait();
    if (!answer) return {false, "\"no answer\""};
    return *answer;
  }

  // Each call gets a higher load number, so every replace wins over the chain loaded before it.
  void load(const std::string& underlying, const std::string& option_root) {
    state_.loaded.replace(
        LoadedChain::make(
            {.option_root = option_root, .underlying = underlying, .bars = chain_.size()},
            small_chain()),
        ++loads_);
  }

  // The demo strategy with the given underlying and settlement, serialized as the command's
  // argument.
  static std::string strategy(const std::string& underlying, Settlement settlement) {
    engine::types::StrategySpec spec = engine::synth::demo_strategy();
    spec.underlying = underlying;
    spec.config.settlement = settlement;
    return platform::json::to_text(spec);
  }

  // The engine's own answer on the chain, with the strategy's settlement replaced.
  std::string engine_backtest(const std::string& underlying, Settlement settlement) const {
    engine::types::StrategySpec spec = engine::synth::demo_strategy();
    spec.underlying = underlying;
    engine::sim::BacktestConfig config = spec.config;
    config.settlement = settlement;
    auto result = engine::sim::run_backtest(spec, config, chain_);
    EXPECT_TRUE(result);
    return platform::json::to_text(*result);
  }

  const std::vector<engine::market::Snapshot> chain_ = small_chain();
  std::uint64_t loads_ = 0;
  // Members initialize in declaration order: `dir_` must precede `state_`, `state_` and `dialog_`
  // must precede `handler_`, and `host_` comes last because its callback calls `handler_`.
  testing_support::TempDir dir_;
  AppState state_{dir_.path()};
  testing_support::ScriptedSaveDialog dialog_;
  Handler handler_{state_, dialog_};
  testing_support::TestHost host_{[this](platform::ipc::Request& r) { return handler_.handle(r); }};
};

TEST_F(LoadedRuns, TheSettlementsDifferOnThisChain) {
  // Otherwise the table below could not tell them apart.
  ASSERT_NE(engine_backtest("SPX", Settlement::Am), engine_backtest("SPX", Settlement::Pm));
}

TEST_F(LoadedRuns, TheGateMatchesTrimmedUpperCasedNamesAndFixesTheSettlement) {
  // Each row gives the chain's names, the strategy's underlying, the strategy's own settlement and
  // the settlement the run must use. For example, root " rut " keeps its blanks in the root key,
  // so "rut" matches through the underlying "RUT", yet the settlement is "am" because the
  // settlement test trims the root.
  const struct {
    const char* chain_underlying;
    const char* chain_root;
    const char* strategy;
    Settlement own;  // the strategy's own, which must not count
    Settlement run;
  } cases[] = {
      {"SPX", "SPXW", " spx ", Settlement::Am, Settlement::Pm},
      {"SPX", "SPXW", "spxw", Settlement::Am, Settlement::Pm},
      {"SPX", "SPXW", "\xE2\x80\x83SpX\xC2\xA0", Settlement::Am, Settlement::Pm},
      {"SPX", "spx", "SPX", Settlement::Pm, Settlement::Am},
      {"NDX", "NDX", "ndx", Settlement::Pm, Settlement::Am},
      {"RUT", " rut ", "rut", Settlement::Pm, Settlement::Am},
      {"vix", "VIX", "Vix", Settlement::Am, Settlement::Pm},
      {"SPY", "SPY", "spy", Settlement::Am, Settlement::Pm},
      {"stra\xC3\x9F"
       "e",
       "X", "STRASSE", Settlement::Am, Settlement::Pm},
  };
  // Every row loads afresh, replacing the previous row's chain.
  for (const auto& c : cases) {
    load(c.chain_underlying, c.chain_root);
    EXPECT_EQ(call("run_loaded_backtest", "{\"spec\":" + strategy(c.strategy, c.own) + "}"),
              (IpcAnswer{true, engine_backtest(c.strategy, c.run)}))
        << c.strategy << " on " << c.chain_underlying << " root " << c.chain_root;
  }
}

// Under a Turkish locale the locale's own upper case of "vix" is "VİX"; the gate's is not.
TEST_F(LoadedRuns, TheGateMatchesTheSameUnderATurkishLocale) {
  // Copied into a string before the next setlocale call, which may overwrite the text the returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr)
      << "the tr_TR.UTF-8 locale is missing: run scripts/install-deps";
  load("VIX", "VIX");
  const IpcAnswer ran =
      call("run_loaded_backtest", "{\"spec\":" + strategy("vix", Settlement::Pm) + "}");
  // Restored before the expectation, so a failure cannot leave the Turkish locale set for later
  // tests.
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(ran, (IpcAnswer{true, engine_backtest("vix", Settlement::Pm)}));
}

TEST_F(LoadedRuns, AnotherUnderlyingIsRefusedWithTheWholeSentence) {
  load("SPX", "SPXW");
  // "SP X" shows that inner blanks are kept, "SPXW2" and "SP" that neither a longer name nor a
  // prefix matches, and the blank-only strategy that it trims to empty.
  const struct {
    const char* strategy;
    const char* named;
  } cases[] = {
      {"SPY", "SPY"},   {" qqq ", "QQQ"},   {"", "no underlying"}, {" \t ", "no underlying"},
      {"SP X", "SP X"}, {"SPXW2", "SPXW2"}, {"SP", "SP"},
  };
  for (const auto& c : cases) {
    const std::string sentence = std::string("the strategy trades ") + c.named +
                                 " but the loaded chain is SPX (root SPXW). Set the strategy "
                                 "Underlying to SPX or load a chain for the strategy's underlying";
    EXPECT_EQ(
        call("run_loaded_backtest", "{\"spec\":" + strategy(c.strategy, Settlement::Pm) + "}"),
        (IpcAnswer{false, platform::json::to_text(platform::json::Value::object(
                              {{"detail", sentence}, {"error", "underlying_mismatch"}}))}))
        << c.strategy;
  }
}

// Each step shows one layer's answer winning over the later ones. A spec missing `underlying`
// fails argument parsing even with no chain loaded. With nothing loaded, the legless spec gets
// "no_chain" rather than "no_legs". Once a chain is loaded, the empty underlying gets
// "underlying_mismatch" before the engine sees the sweep's empty axis. Only "SPX" reaches the
// engine.
TEST_F(LoadedRuns, ErrorsComeArgumentFirstThenGateThenEngine) {
  engine::types::StrategySpec legless = engine::synth::demo_strategy();
  legless.legs.clear();
  legless.underlying = "";
  const std::string legless_spec = "{\"spec\":" + platform::json::to_text(legless) + "}";
  const std::string empty_axis = "{\"sweep\":{\"base\":" + platform::json::to_text(legless) +
                                 ",\"axes\":[{\"axis\":\"contracts\",\"values\":[]}]}}";

  EXPECT_EQ(call("run_loaded_backtest", R"({"spec":{"name":"x"}})"),
            (IpcAnswer{false, platform::json::to_text(std::string(
                                  "invalid args `spec` for command `run_loaded_backtest`: missing "
                                  "field `underlying` at line 1 column 20"))}));
  EXPECT_EQ(call("run_loaded_backtest", legless_spec),
            (IpcAnswer{false, R"({"error":"no_chain"})"}));
  EXPECT_EQ(call("run_loaded_sweep", empty_axis), (IpcAnswer{false, R"({"error":"no_chain"})"}));

  load("SPX", "SPXW");
  const IpcAnswer mismatch = call("run_loaded_sweep", empty_axis);
  EXPECT_NE(mismatch.json.find("\"error\":\"underlying_mismatch\""), std::string::npos)
      << mismatch.json;

  legless.underlying = "SPX";
  EXPECT_EQ(call("run_loaded_backtest", "{\"spec\":" + platform::json::to_text(legless) + "}"),
            (IpcAnswer{false, R"({"detail":{"error":"no_legs"},"error":"backtest"})"}));
  // The sweep error nests the backtest error it met under its own "detail".
  EXPECT_EQ(call("run_loaded_sweep", "{\"sweep\":{\"base\":" + platform::json::to_text(legless) +
                                         ",\"axes\":[{\"axis\":\"contracts\",\"values\":[1]}]}}"),
            (IpcAnswer{false, R"({"detail":{"detail":{"error":"no_legs"},"error":"backtest"},)"
                              R"("error":"sweep"})"}));
}

// NDX settles "am", so the expected sweep runs on `chain_` with "am", whatever the base strategy's
// own setting.
TEST_F(LoadedRuns, ASweepRunsOnTheChainWithItsSettlement) {
  load("NDX", "NDX");
  engine::sweep::SweepSpec sweep;
  sweep.base = engine::synth::demo_strategy();
  sweep.base.underlying = "ndx";
  sweep.axes = {engine::sweep::axis::Contracts{{1, 2}}};
  engine::sim::BacktestConfig am = sweep.base.config;
  am.settlement = Settlement::Am;
  auto expected = engine::sweep::run_sweep(sweep, am, chain_);
  ASSERT_TRUE(expected);
  EXPECT_EQ(call("run_loaded_sweep", "{\"sweep\":" + platform::json::to_text(sweep) + "}"),
            (IpcAnswer{true, platform::json::to_text(*expected)}));
}

}  // namespace
}  // namespace quandrel_lib
