// What the interface starts with: the engine's version, a first strategy and a first
// sweep (the quick commands `engine_version`, `default_strategy`, `default_sweep`).
//
//   engine_version    "0.1.0"
//   default_strategy  the engine's demo strategy ("0DTE iron condor" on "SYNTH"), on the
//                     loaded chain's underlying (its `underlying` text, not its option
//                     root) when a chain is loaded
//   default_sweep     the demo strategy, whatever is loaded, over profit_target_pct 25, 50,
//                     75 and stop_loss_pct 100, 150, 200, 300
//
// Thread safety: callable from any thread; default_strategy takes the loaded-chain slot's
// lock only to copy the underlying.
#pragma once

#include <string>

#include "app/commands/context.h"
#include "engine/sweep/sweep.h"
#include "engine/types/strategy_spec.h"

namespace quandrel_lib {

std::string engine_version(const commands::Context&);
engine::types::StrategySpec default_strategy(const commands::Context& context);
engine::sweep::SweepSpec default_sweep(const commands::Context&);

}  // namespace quandrel_lib
