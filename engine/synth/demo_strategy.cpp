/*
 * Builds the demo iron condor as a new value on every call. A local lambda shapes each of the four
 * legs, and the rest is filled in by designated initializers. config is left at its defaults.
 */
#include "engine/synth/demo_strategy.h"

namespace engine::synth {

types::StrategySpec demo_strategy() {
  using types::LegSpec;
  using types::OptionType;
  using types::Side;
  namespace strike = types::strike;
  // Every leg is one contract with no DTE override, so the legs differ only in right, side and
  // strike selector.
  const auto leg = [](OptionType right, Side side, types::StrikeSelector selector) {
    return LegSpec{.option_type = right,
                   .side = side,
                   .quantity = 1,
                   .strike = selector,
                   .dte_override = std::nullopt};
  };
  // The leg order matters to callers: the sweep tests treat legs[0] and legs[2] as the two short
  // legs.
  return types::StrategySpec{
      .name = "0DTE iron condor",
      .underlying = "SYNTH",
      .legs = {leg(OptionType::Put, Side::Short, strike::Delta{0.16}),
               leg(OptionType::Put, Side::Long, strike::OffsetPct{-2}),
               leg(OptionType::Call, Side::Short, strike::Delta{0.16}),
               leg(OptionType::Call, Side::Long, strike::OffsetPct{2})},
      .entry = {.dte = 0,
                .time_et = "09:35",
                .frequency = types::frequency::Daily{},
                .max_concurrent = 1},
      .exit = {.profit_target_pct = 50,
               .stop_loss_pct = 200,
               .time_et = "15:45",
               .at_dte = std::nullopt,
               .max_days_in_trade = std::nullopt},
      .sizing = types::sizing::Contracts{1},
      .config = {},
  };
}

}  // namespace engine::synth
