/*
 * Builds the interface's starting answers: a fixed version text, the engine's demo strategy moved
 * onto the loaded chain's underlying when there is one, and a sweep of the demo strategy over two
 * fixed axes.
 */
#include "app/defaults/defaults.h"

#include "engine/synth/demo_strategy.h"

namespace quandrel_lib {

std::string engine_version(const commands::Context&) { return "0.1.0"; }

engine::types::StrategySpec default_strategy(const commands::Context& context) {
  engine::types::StrategySpec strategy = engine::synth::demo_strategy();
  // When underlying() holds no value, the demo's own underlying stays.
  if (auto underlying = context.state.loaded.underlying()) {
    strategy.underlying = std::move(*underlying);
  }
  return strategy;
}

engine::sweep::SweepSpec default_sweep(const commands::Context&) {
  namespace axis = engine::sweep::axis;
  return {.base = engine::synth::demo_strategy(),
          .axes = {axis::ProfitTargetPct{{25.0, 50.0, 75.0}},
                   axis::StopLossPct{{100.0, 150.0, 200.0, 300.0}}}};
}

}  // namespace quandrel_lib
