/*
 * Both commands share one template: the gate, then the engine on the chain's snapshots with a
 * settled copy of the configuration, then the engine's error wrapped as an AppError. The return
 * type is deduced from what the run callable returns, so each command keeps its engine's own
 * result type. The permit lives on the template's stack for the whole engine call, which keeps the
 * snapshot list alive even if the slot is replaced meanwhile.
 */
#include "app/chain/loaded_runs.h"

#include <string_view>
#include <utility>

#include "app/chain/loaded_chain_run.h"
#include "engine/sim/backtest.h"

namespace quandrel_lib {

namespace {

// The gate for `underlying`, then `run(snapshots, config)` with the chain's settlement in
// a copy of `config`; the engine's error becomes the AppError kind of its type.
template <class Run>
auto on_loaded_chain(const AppState& state, std::string_view underlying,
                     const engine::sim::BacktestConfig& config, Run run)
    -> std::expected<typename decltype(run(std::declval<const RunPermit&>(), config))::value_type,
                     AppError> {
  // A gate refusal ("no_chain" or "underlying_mismatch") is passed on unchanged, before the engine
  // is touched.
  auto permit = loaded_chain_run(state, underlying);
  if (!permit) return std::unexpected(std::move(permit.error()));
  // `settled` works on a copy, so the caller's configuration keeps its own settlement.
  auto result = run(*permit, permit->settled(config));
  // AppError is built from the engine's error type, which selects the "backtest" or "sweep" kind.
  if (!result) return std::unexpected(AppError(std::move(result.error())));
  return std::move(*result);
}

}  // namespace

std::expected<engine::sim::BacktestResult, AppError> run_loaded_backtest(
    const commands::Context& context, const engine::types::StrategySpec& spec) {
  // A backtest is gated on the strategy's own underlying and configuration.
  return on_loaded_chain(context.state, spec.underlying, spec.config,
                         [&](const RunPermit& permit, const engine::sim::BacktestConfig& config) {
                           return engine::sim::run_backtest(spec, config, *permit.snapshots);
                         });
}

std::expected<engine::sweep::SweepResult, AppError> run_loaded_sweep(
    const commands::Context& context, const engine::sweep::SweepSpec& sweep) {
  // A sweep is gated and settled through its base strategy's underlying and configuration.
  return on_loaded_chain(context.state, sweep.base.underlying, sweep.base.config,
                         [&](const RunPermit& permit, const engine::sim::BacktestConfig& config) {
                           return engine::sweep::run_sweep(sweep, config, *permit.snapshots);
                         });
}

}  // namespace quandrel_lib
