// Building the default synthetic chain: 20 days of 79 bars, 246 quotes a bar (1580
// snapshots, about 12.5 MB), what every synthetic backtest and sweep starts from.
#include <benchmark/benchmark.h>

#include "engine/synth/synth_chain.h"

namespace {

// As a command builds it: into memory the process maps afresh, since the allocator hands
// each freed chain back to the system. Run with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000 to keep the pages mapped and see
// the computation alone.
void BM_SynthDefaultChain(benchmark::State& state) {
  const engine::synth::SynthConfig settings;
  for (auto _ : state) {
    auto chain = engine::synth::synth_chain(settings);
    benchmark::DoNotOptimize(chain);
  }
}
BENCHMARK(BM_SynthDefaultChain)->Name("engine/synth/default_chain")->Unit(benchmark::kMillisecond);

}  // namespace
