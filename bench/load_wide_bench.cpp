// Loads of windows far wider than the cache, beside a one-week load of the same cache: a
// week of small one-minute days (12 contracts at 391 bars), and windows from 0001-01-01 to
// 9999-12-31 (3.65 million days) and over every day number (2^32 days) that hold that
// week and nothing else. Each wide window is answered as soon as its missing days are
// known: "no_source" from the cache alone, the no-key refusal counting them from Databento
// without a key. Both should cost about what the week's presence check costs (the listing
// of the series' folder and the week's footers), not the window's length; the week itself
// also reads its seven days back.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

#include "app/loading/keyless_databento.h"
#include "app/loading/load_through_cache.h"
#include "engine/market/calendar.h"
#include "testing/temp_dir.h"

namespace {

using engine::market::DayNumber;
using engine::market::days_from_civil;

const DayNumber kWeek = days_from_civil(2024, 3, 4);  // a Monday
constexpr int kDays = 7;

feed::ChainRequest window(DayNumber first, DayNumber last) {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = first,
          .end = last,
          .interval_minutes = 1,
          .max_dte = 2,
          .session_start_minute = 570,
          .session_end_minute = 960,
          .rate = 0.05,
          .dividend_yield = 0.01};
}

struct WeekCache {
  testing_support::TempDir dir;
  store::Store store{dir.path()};
  std::mutex lock;
  std::atomic<bool> cancel = false;

  WeekCache() {
    const store::SeriesKey key{"SPXW", 1};
    std::filesystem::create_directories(*key.dir(store.root()));
    for (DayNumber day = kWeek; day < kWeek + kDays; ++day) {
      std::vector<engine::market::Snapshot> bars;
      for (std::uint16_t minute = 570; minute <= 960; ++minute) {
        engine::market::Snapshot& bar = bars.emplace_back();
        bar.time = {day, minute};
        bar.spot = 5000;
        for (int c = 0; c < 12; ++c) {
          bar.quotes.push_back({4990.0 + 5 * (c / 4), 1.0 + c, 1.25 + c, day + (c / 2) % 2,
                                c % 2 ? engine::types::OptionType::Call
                                      : engine::types::OptionType::Put});
        }
      }
      if (!store.write_range(key, "SPX", day, day, {day + 3660, 570, 960}, day, bars)) std::abort();
    }
  }
};

WeekCache& cache() {
  static WeekCache* c = new WeekCache;
  return *c;
}

// Loads first..last through `source` (none: the cache alone) and checks the answer's kind.
void run(benchmark::State& state, const quandrel_lib::ChainSource* source, DayNumber first,
         DayNumber last, bool served) {
  WeekCache& c = cache();
  for (auto _ : state) {
    auto loaded = quandrel_lib::load_through_cache(source, window(first, last), c.store, c.lock,
                                                   c.cancel, {});
    if (loaded.has_value() != served) {
      state.SkipWithError("the load did not answer as it should");
      return;
    }
    benchmark::DoNotOptimize(loaded);
  }
}

void BM_Week(benchmark::State& state) { run(state, nullptr, kWeek, kWeek + kDays - 1, true); }
BENCHMARK(BM_Week)->Name("load/wide/week_from_cache")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_YearsFromCache(benchmark::State& state) {
  run(state, nullptr, days_from_civil(1, 1, 1), days_from_civil(9999, 12, 31), false);
}
BENCHMARK(BM_YearsFromCache)
    ->Name("load/wide/years_1_to_9999_from_cache")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_YearsKeyless(benchmark::State& state) {
  const quandrel_lib::KeylessDatabento keyless;
  run(state, &keyless, days_from_civil(1, 1, 1), days_from_civil(9999, 12, 31), false);
}
BENCHMARK(BM_YearsKeyless)
    ->Name("load/wide/years_1_to_9999_keyless_databento")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_EveryDayNumber(benchmark::State& state) {
  run(state, nullptr, std::numeric_limits<DayNumber>::min(), std::numeric_limits<DayNumber>::max(),
      false);
}
BENCHMARK(BM_EveryDayNumber)
    ->Name("load/wide/every_day_number_from_cache")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
