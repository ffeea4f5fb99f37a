/*
 * Pins the demo strategy's exact serialized text, including the default config values, and checks
 * that reading that text back gives an equal strategy.
 */
#include "engine/synth/demo_strategy.h"

#include <gtest/gtest.h>

namespace engine::synth {
namespace {

// The demo strategy as the interface receives it, member by member.
TEST(DemoStrategy, IsTheSameDayIronCondor) {
  // Exact text fixes the key order, null for unset optionals, the string forms of enums, and each
  // strike selector as a mode and a value.
  EXPECT_EQ(
      types::strategy_to_text(demo_strategy()),
      R"({"name":"0DTE iron condor","underlying":"SYNTH","legs":[)"
      R"({"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},)"
      R"({"option_type":"put","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":-2},"dte_override":null},)"
      R"({"option_type":"call","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},)"
      R"({"option_type":"call","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":2},"dte_override":null}],)"
      R"("entry":{"dte":0,"time_et":"09:35","frequency":{"mode":"daily"},"max_concurrent":1},)"
      R"("exit":{"profit_target_pct":50,"stop_loss_pct":200,"time_et":"15:45","at_dte":null,"max_days_in_trade":null},)"
      R"("sizing":{"mode":"contracts","value":1},)"
      R"("config":{"starting_capital":100000,"commission_per_contract":0.65,"slippage":0.5,"contract_multiplier":100,"margin_model":"index","settlement":"pm"}})");
  // The config is compared as a value too, so a change to BacktestConfig's defaults shows here as
  // well as in the text above.
  EXPECT_EQ(demo_strategy().config, sim::BacktestConfig{});
}

TEST(DemoStrategy, ReadsBackAsItself) {
  const auto text = types::strategy_to_text(demo_strategy());
  // strategies_from_text reads a list, so the single object is wrapped in brackets. .value()
  // throws if parsing fails, which fails the test.
  EXPECT_EQ(types::strategies_from_text("[" + text + "]").value(),
            std::vector<types::StrategySpec>{demo_strategy()});
}

}  // namespace
}  // namespace engine::synth
