/*
 * Builds a synthetic chain from the request's `synth` settings, then runs the backtest or sweep
 * engine over its snapshots. The engine's result or error becomes the inner expected, while a
 * chain the builder refuses becomes an outer ArgumentRefusal on `req`. The snapshot vector is
 * local, so it is released when the run returns.
 */
#include "app/synthetic/synthetic_runs.h"

#include <vector>

#include "engine/synth/synth_chain.h"

namespace quandrel_lib {

namespace {

std::expected<std::vector<engine::market::Snapshot>, commands::ArgumentRefusal> chain(
    const engine::synth::SynthConfig& settings) {
  auto built = engine::synth::synth_chain(settings);
  if (built) return std::move(*built);
  // TooLarge has its own text; OutOfMemory breaks out to the shared text below, which also answers
  // any value the switch does not name.
  switch (built.error()) {
    case engine::synth::SynthError::TooLarge:
      return std::unexpected(commands::ArgumentRefusal{"req", "synthetic chain too large"});
    case engine::synth::SynthError::OutOfMemory:
      break;
  }
  return std::unexpected(
      commands::ArgumentRefusal{"req", "not enough memory for the synthetic chain"});
}

}  // namespace

SyntheticAnswer<engine::sim::BacktestResult, engine::sim::BacktestError> run_synthetic_backtest(
    const commands::Context&, const BacktestRequest& req) {
  auto snapshots = chain(req.synth);
  if (!snapshots) return std::unexpected(std::move(snapshots.error()));
  return engine::sim::run_backtest(req.spec, req.spec.config, *snapshots);
}

SyntheticAnswer<engine::sweep::SweepResult, engine::sweep::SweepError> run_synthetic_sweep(
    const commands::Context&, const SweepRequest& req) {
  auto snapshots = chain(req.synth);
  if (!snapshots) return std::unexpected(std::move(snapshots.error()));
  return engine::sweep::run_sweep(req.sweep, req.sweep.base.config, *snapshots);
}

}  // namespace quandrel_lib
