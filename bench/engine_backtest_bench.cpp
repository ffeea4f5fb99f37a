// Backtests of the demo strategy (a same-day iron condor picked by delta, one position a
// day) on synthetic chains. Building the chains is not part of the figures.
//
//   default_chain   the default synthetic chain: 1580 snapshots of 246 quotes.
//   large_chain     60 sessions of 1-minute bars, 100 strikes each side, 5 expiries ahead:
//                   23,460 snapshots, about 47 million quotes (1.4 GiB).
// For each chain:
//   .../run         run_backtest as a command calls it: trades, equity curve, statistics.
//   .../sweep_run   what one combination of a parameter sweep costs: statistics only, on a
//                   chain index shared with (and warmed by) earlier runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/sim/backtest.h"
#include "engine/synth/demo_strategy.h"
#include "engine/synth/synth_chain.h"

namespace {

using engine::market::Snapshot;

const std::vector<Snapshot>& chain_of(const engine::synth::SynthConfig& settings) {
  auto chain = engine::synth::synth_chain(settings);
  if (!chain) std::abort();
  return *new std::vector<Snapshot>(std::move(*chain));  // kept for the whole program
}

const std::vector<Snapshot>& default_chain() {
  static const std::vector<Snapshot>& chain = chain_of({});
  return chain;
}

engine::synth::SynthConfig large_settings() {
  engine::synth::SynthConfig settings;
  settings.sessions = 60;
  settings.bar_minutes = 1;
  settings.strikes_each_side = 100;
  settings.expiries_ahead = 5;
  return settings;
}

const std::vector<Snapshot>& large_chain() {
  static const std::vector<Snapshot>& chain = chain_of(large_settings());
  return chain;
}

void run(benchmark::State& state, const std::vector<Snapshot>& chain) {
  const engine::types::StrategySpec strategy = engine::synth::demo_strategy();
  std::size_t trades = 0;
  for (auto _ : state) {
    auto result = engine::sim::run_backtest(strategy, strategy.config, chain);
    if (!result) std::abort();
    trades = result->trades.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["snapshots"] = static_cast<double>(chain.size());
  state.counters["trades"] = static_cast<double>(trades);
}

void sweep_run(benchmark::State& state, const std::vector<Snapshot>& chain) {
  const engine::types::StrategySpec strategy = engine::synth::demo_strategy();
  const engine::sim::ChainIndex index(chain);
  if (!engine::sim::run_backtest_stats(strategy, strategy.config, index)) std::abort();
  for (auto _ : state) {
    auto stats = engine::sim::run_backtest_stats(strategy, strategy.config, index);
    benchmark::DoNotOptimize(stats);
  }
}

void BM_DefaultRun(benchmark::State& state) { run(state, default_chain()); }
void BM_DefaultSweepRun(benchmark::State& state) { sweep_run(state, default_chain()); }
void BM_LargeRun(benchmark::State& state) { run(state, large_chain()); }
void BM_LargeSweepRun(benchmark::State& state) { sweep_run(state, large_chain()); }

BENCHMARK(BM_DefaultRun)->Name("engine/backtest/default_chain/run")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultSweepRun)
    ->Name("engine/backtest/default_chain/sweep_run")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRun)->Name("engine/backtest/large_chain/run")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSweepRun)
    ->Name("engine/backtest/large_chain/sweep_run")
    ->Unit(benchmark::kMillisecond);

}  // namespace
