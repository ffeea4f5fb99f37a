// The runs on loaded history: `run_loaded_backtest` {spec} and `run_loaded_sweep` {sweep}.
//
// Each passes the gate first (loaded_chain_run.h: "no_chain", "underlying_mismatch"), with
// the strategy's underlying or the sweep base's, then runs the engine over the loaded
// chain's shared snapshot list, never copied and held by the run alone once the gate
// has let go of the slot: a load that replaces the chain meanwhile leaves the run on the
// chain it started with. The strategy (or sweep) goes to the engine unchanged, beside a
// copy of its configuration (the base strategy's for a sweep) whose settlement is the
// chain's ("am" for SPX, NDX and RUT, "pm" otherwise); the strategy's own settlement has
// no effect here. The engine's refusal is the error kind "backtest" (with the
// engine::sim::BacktestError) or "sweep" (with the engine::sweep::SweepError).
//
// Errors come in this order: the argument (refused before the body runs), the gate, the
// engine. Blocking for the run; thread safe; several runs may share one chain at once.
#pragma once

#include <expected>

#include "app/app_error.h"
#include "app/commands/context.h"
#include "engine/sim/backtest_result.h"
#include "engine/sweep/sweep.h"
#include "engine/types/strategy_spec.h"

namespace quandrel_lib {

std::expected<engine::sim::BacktestResult, AppError> run_loaded_backtest(
    const commands::Context& context, const engine::types::StrategySpec& spec);

std::expected<engine::sweep::SweepResult, AppError> run_loaded_sweep(
    const commands::Context& context, const engine::sweep::SweepSpec& sweep);

}  // namespace quandrel_lib
