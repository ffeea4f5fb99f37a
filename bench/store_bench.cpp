// The chain cache: a 20-day window of 300,000 quotes a day (391 one-minute bars of 768
// contracts, prices in cents) read back from day files into snapshots, with every thread
// of the pool and with one, and one such day written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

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
  const store::day::DayMeta meta{2,          kFirstDay, "SPXW",
                                 "SPX",      1,         {kFirstDay + 30, kOpen, kClose},
                                 day.size(), quotes,    std::nullopt};
  for (auto _ : state) {
    if (!store::day::write_day(dir.path() / "20240101.parquet", meta, refs)) {
      state.SkipWithError("write failed");
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * quotes));
}
BENCHMARK(BM_WriteDay)->Name("store/write_day_300k")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
