// A 10,000-combination sweep of the demo strategy on the default synthetic chain (1580
// snapshots of 246 quotes): 100 profit targets times 100 deltas of the short put, each
// whole sweep timed from the axis checks to the gathered result, chain index included.
// The argument is the thread count (the last one is every processor); "runs/s" is
// combinations per second, and comparing it across thread counts gives the speed-up.
// Building the chain is not part of the figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/sweep/sweep.h"
#include "engine/synth/demo_strategy.h"
#include "engine/synth/synth_chain.h"
#include "platform/pool/pool.h"

namespace {

using engine::market::Snapshot;
namespace axis = engine::sweep::axis;

const std::vector<Snapshot>& default_chain() {
  static const std::vector<Snapshot>& chain = [] {
    auto built = engine::synth::synth_chain({});
    if (!built) std::abort();
    return *new std::vector<Snapshot>(std::move(*built));  // kept for the whole program
  }();
  return chain;
}

engine::sweep::SweepSpec grid() {
  axis::ProfitTargetPct targets;
  axis::LegStrike deltas{0, {}};
  for (int i = 0; i < 100; ++i) {
    targets.values.push_back(10.0 + i);
    deltas.values.push_back(0.05 + 0.0025 * i);
  }
  return {engine::synth::demo_strategy(), {targets, deltas}};
}

void BM_Sweep(benchmark::State& state) {
  const engine::sweep::SweepSpec spec = grid();
  const auto& chain = default_chain();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  std::size_t runs = 0;
  for (auto _ : state) {
    auto result = platform::pool::with_threads(
        threads, [&] { return engine::sweep::run_sweep(spec, spec.base.config, chain); });
    if (!result) std::abort();
    runs = result->runs.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["runs/s"] = benchmark::Counter(static_cast<double>(runs * state.iterations()),
                                                benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
}

BENCHMARK(BM_Sweep)
    ->Name("engine/sweep/default_chain/10000")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(static_cast<int>(platform::pool::thread_count()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
