// The chain cache: a 20-day window of 300,000 quotes a day (391 one-minute bars of 768
// contracts, prices in cents) read back from day files into snapshots, with every thread
// of the pool and with one, and one such day written.
//
// store/read_window_20x300k_narrowed: the same window, cached at a max DTE of 30, read at
// a max DTE of 0, which keeps the quarter of the quotes that expire on their own day
// (items: the quotes on disk, as above).
// Beside the time it reports the peak resident memory of one such read over the memory
// before it (peak_MiB; the reading threads' own buffers are already in place) and the
// size of the quotes it kept (kept_MiB, 32 bytes a quote): the two are near each other
// when a read takes memory for the quotes it keeps and not for the rows it drops.
// store/read_size_20x300k_narrowed: what that narrowed read will hold, sized before it
// (Store::read_size, which counts the rows an expiry limit keeps from the minute and
// expiry columns), with every thread of the pool (items: the quotes on disk).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/pool/pool.h"
#include "store/day/write_day.h"
#include "store/store.h"
#include "testing/temp_dir.h"

namespace {

using engine::market::DayNumber;
using engine::market::Snapshot;

constexpr DayNumber kFirstDay = 19723;  // 2024-01-01
constexpr int kDays = 20;
constexpr int kContracts = 768;  // 4 expiries x 96 strikes x call and put
constexpr std::uint16_t kOpen = 570, kClose = 960;

// One day as a vendor delivers it: every bar quotes every contract.
std::vector<Snapshot> make_day(DayNumber day, std::uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Snapshot> bars;
  double spot = 4800;
  for (std::uint16_t m = kOpen; m <= kClose; ++m) {
    spot += static_cast<double>(static_cast<int>(rng() % 201) - 100) / 100;
    Snapshot& s = bars.emplace_back();
    s.time = {day, m};
    s.spot = spot;
    s.quotes.reserve(kContracts);
    for (int c = 0; c < kContracts; ++c) {
      const double strike = 4560 + 5.0 * (c / 8);
      const bool call = c % 2;
      const double intrinsic = std::max(0.0, call ? spot - strike : strike - spot);
      const auto cents = static_cast<std::int64_t>(intrinsic * 100) + 5 + rng() % 400;
      s.quotes.push_back({strike, static_cast<double>(cents) / 100,
                          static_cast<double>(cents + 5 + rng() % 30) / 100, day + (c / 2) % 4 * 7,
                          call ? engine::types::OptionType::Call : engine::types::OptionType::Put});
    }
  }
  return bars;
}

struct Cache {
  testing_support::TempDir dir;
  store::Store store{dir.path()};
  store::SeriesKey key{"SPXW", 1};
  std::vector<store::DayPath> window;
  std::size_t quotes = 0;

  Cache() {
    std::filesystem::create_directories(*key.dir(store.root()));
    for (int d = 0; d < kDays; ++d) {
      const auto day = make_day(kFirstDay + d, static_cast<std::uint32_t>(d));
      for (const Snapshot& s : day) quotes += s.quotes.size();
      auto written = store.write_range(key, "SPX", kFirstDay + d, kFirstDay + d,
                                       {kFirstDay + d + 30, kOpen, kClose}, kFirstDay + kDays, day);
      if (!written) std::abort();
    }
    window = *store.day_paths(key, kFirstDay, kFirstDay + kDays - 1);
  }
};

Cache& cache() {
  static Cache* c = new Cache;
  return *c;
}

void BM_ReadWindow(benchmark::State& state) {
  Cache& c = cache();
  const auto threads = static_cast<unsigned>(state.range(0));
  const store::ReadNeed need{{30, kOpen, kClose}, 0.05, 0.013, 1, false};
  for (auto _ : state) {
    auto days = platform::pool::with_threads(threads,
                                             [&] { return c.store.read_range_at(c.window, need); });
    if (!days) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(days);
    // Freeing the window is the caller's business, not part of the read.
    state.PauseTiming();
    days = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.quotes));
}
BENCHMARK(BM_ReadWindow)
    ->Name("store/read_window_20x300k")
    ->Apply([](benchmark::internal::Benchmark* b) {
      b->Arg(platform::pool::thread_count())->Arg(1)->ArgName("threads");
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WriteDay(benchmark::State& state) {
  testing_support::TempDir dir;
  const auto day = make_day(kFirstDay, 1);
  std::vector<const Snapshot*> refs;
  std::size_t quotes = 0;
  for (const Snapshot& s : day) {
    refs.push_back(&s);
    quotes += s.quotes.size();
  }
  const store::day::DayMeta meta{
      store::day::kFormatVersion,      kFirstDay,  "SPXW", "SPX",       1,
      {kFirstDay + 30, kOpen, kClose}, day.size(), quotes, std::nullopt};
  for (auto _ : state) {
    if (!store::day::write_day(dir.path() / "20240101.parquet", meta, refs)) {
      state.SkipWithError("write failed");
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * quotes));
}
// This process's resident memory now and at its peak since the last reset_peak, in bytes
// (from /proc/self/status; 0 where the system does not say).
struct Resident {
  double now = 0, peak = 0;
};
Resident resident() {
  Resident r;
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    double kib = 0;
    if (key == "VmRSS:" && status >> kib) r.now = kib * 1024;
    if (key == "VmHWM:" && status >> kib) r.peak = kib * 1024;
  }
  return r;
}

// Lowers the peak to the memory resident now, freed memory handed back to the system
// first, so that the next peak is what comes after.
void reset_peak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ReadNarrowed(benchmark::State& state) {
  Cache& c = cache();
  const store::ReadNeed need{{0, kOpen, kClose}, 0.05, 0.013, 1, false};
  std::size_t kept = 0;
  for (auto _ : state) {
    auto days = c.store.read_range_at(c.window, need);
    if (!days) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(days);
    state.PauseTiming();
    kept = 0;
    for (const auto& day : *days) {
      for (const Snapshot& s : day) kept += s.quotes.size();
    }
    days = {};
    state.ResumeTiming();
  }
  reset_peak();
  const Resident before = resident();
  const auto days = c.store.read_range_at(c.window, need);
  const Resident after = resident();
  if (!days) state.SkipWithError("read failed");
  constexpr double kMiB = 1 << 20;
  state.counters["peak_MiB"] = (after.peak - before.now) / kMiB;
  state.counters["kept_MiB"] = static_cast<double>(kept * sizeof(engine::market::Quote)) / kMiB;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.quotes));
}
BENCHMARK(BM_ReadNarrowed)
    ->Name("store/read_window_20x300k_narrowed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadSizeNarrowed(benchmark::State& state) {
  Cache& c = cache();
  const store::ReadNeed need{{0, kOpen, kClose}, 0.05, 0.013, 1, false};
  for (auto _ : state) {
    auto size = c.store.read_size(c.window, need);
    if (!size) state.SkipWithError("sizing failed");
    benchmark::DoNotOptimize(size);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.quotes));
}
BENCHMARK(BM_ReadSizeNarrowed)
    ->Name("store/read_size_20x300k_narrowed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_WriteDay)->Name("store/write_day_300k")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
