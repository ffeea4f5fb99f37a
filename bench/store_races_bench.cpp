// Races of the cache's day files, run by hand (too many rounds for the tests): each counts
// the rounds that went wrong, reported as counters, and fails when any did.
//
// store/races/two_writers_discard: a reader opens a damaged day while a writer renames two
// fresh days onto its path, one after the other, after a delay that sweeps the reader's
// open-to-discard gap; the path must hold the second day afterwards (counter `lost`: rounds
// in which a fresh day was deleted as the damaged one).
// store/races/open_beside_a_discard: a discard keeps moving a newer day aside and back
// while the day is opened over and over; every open must find it (counter
// `answered_missing`).
// store/races/load_beside_a_discard: cache-only loads of a two-day window, in a series
// folder of 3,000 other days, while a discard moves one of the window's days aside and back
// once a millisecond; every load must answer both days (counters `no_source`: loads that
// found a day missing; `day_lost`: loads answered with a day's bars missing).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/loading/load_through_cache.h"
#include "store/day/day_file.h"
#include "store/day/discarding.h"
#include "store/day/write_day.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::market::Snapshot;

constexpr engine::market::DayNumber kDay = 19723;

// The bytes of a day file of `bars` one-quote bars.
std::string day_bytes(const fs::path& dir, int bars) {
  std::vector<Snapshot> day;
  for (int b = 0; b < bars; ++b) {
    day.push_back({.quotes = {{4000, 1, 1.05, kDay, engine::types::OptionType::Call}},
                   .time = {kDay, static_cast<std::uint16_t>(570 + b)},
                   .spot = 4000});
  }
  std::vector<const Snapshot*> refs;
  for (const Snapshot& s : day) refs.push_back(&s);
  const fs::path path = dir / "template.parquet";
  const store::day::DayMeta meta{store::day::kFormatVersion, kDay,       "SPXW",     "SPX",       1,
                                 {kDay + 30, 570, 960},      day.size(), day.size(), std::nullopt};
  if (!store::day::write_day(path, meta, refs)) std::abort();
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writer's step: a new file made beside `path` and renamed onto it.
void put(const fs::path& path, const std::string& bytes) {
  const fs::path temporary = fs::path(path).replace_extension("writing");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  ::close(fd);
  fs::rename(temporary, path);
}

std::uint64_t bars_at(const fs::path& path) {
  auto opened = store::day::open(path);
  return opened && *opened ? (*opened)->meta.bars : 0;
}

void BM_TwoWritersDiscard(benchmark::State& state) {
  testing_support::TempDir dir;
  const fs::path path = dir.path() / "20240101.parquet";
  const std::string first = day_bytes(dir.path(), 1), second = day_bytes(dir.path(), 2);
  std::int64_t lost = 0, round = 0;
  for (auto _ : state) {
    put(path, "damaged");
    std::atomic<bool> go = false;
    const auto delay = std::chrono::microseconds(round++ % 40);
    std::thread writer([&] {
      while (!go) {
      }
      std::this_thread::sleep_for(delay);
      put(path, first);
      put(path, second);
    });
    go = true;
    benchmark::DoNotOptimize(store::day::open(path));
    writer.join();
    if (bars_at(path) != 2) ++lost;
  }
  state.counters["lost"] = static_cast<double>(lost);
  if (lost > 0) state.SkipWithError("a fresh day was deleted as the damaged one");
}
BENCHMARK(BM_TwoWritersDiscard)
    ->Name("store/races/two_writers_discard")
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_OpenBesideADiscard(benchmark::State& state) {
  testing_support::TempDir dir;
  const fs::path path = dir.path() / "20240101.parquet";
  put(path, day_bytes(dir.path(), 3));
  std::atomic<bool> done = false;
  // No file has these numbers: each discard moves the day aside, finds it is not the file
  // it judged, and puts it back.
  std::thread discarder([&] {
    while (!done) {
      if (!store::day::discard_if_seen(path, {}).has_value()) std::abort();
    }
  });
  std::int64_t missing = 0;
  for (auto _ : state) {
    if (bars_at(path) != 3) ++missing;
  }
  done = true;
  discarder.join();
  state.counters["answered_missing"] = static_cast<double>(missing);
  if (missing > 0) state.SkipWithError("a day that exists was answered as missing");
}
BENCHMARK(BM_OpenBesideADiscard)
    ->Name("store/races/open_beside_a_discard")
    ->Iterations(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_LoadBesideADiscard(benchmark::State& state) {
  testing_support::TempDir dir;
  const store::Store store(dir.path());
  const store::SeriesKey key{"SPXW", 1};
  const fs::path folder = *key.dir(store.root());
  fs::create_directories(folder);
  // The window's two days, of 3 bars each, among 3,000 other days' files that a listing
  // of the folder goes through (outside the window, never opened).
  const std::string bytes = day_bytes(dir.path(), 3);
  for (engine::market::DayNumber day = kDay; day < kDay + 2; ++day) {
    put(*store.day_path(key, day), bytes);
  }
  for (engine::market::DayNumber day = kDay + 10; day < kDay + 3010; ++day) {
    std::ofstream(*store.day_path(key, day)) << "";
  }
  std::atomic<bool> done = false;
  std::thread discarder([&] {
    for (int turn = 0; !done; ++turn) {
      const fs::path path = *store.day_path(key, kDay + turn % 2);
      if (!store::day::discard_if_seen(path, {}).has_value()) std::abort();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const feed::ChainRequest request{.option_root = "SPXW",
                                   .underlying = feed::underlying::Index{"SPX"},
                                   .start = kDay,
                                   .end = kDay + 1,
                                   .interval_minutes = 1,
                                   .max_dte = 0,
                                   .session_start_minute = 570,
                                   .session_end_minute = 960};
  std::mutex load_lock;
  std::atomic<bool> cancel = false;
  std::int64_t no_source = 0, day_lost = 0;
  for (auto _ : state) {
    auto loaded = quandrel_lib::load_through_cache(nullptr, request, store, load_lock, cancel, {});
    if (!loaded) {
      if (!std::holds_alternative<quandrel_lib::app_error::NoSource>(loaded.error())) std::abort();
      ++no_source;
    } else if (loaded->snapshots.size() != 6) {
      ++day_lost;
    }
  }
  done = true;
  discarder.join();
  state.counters["no_source"] = static_cast<double>(no_source);
  state.counters["day_lost"] = static_cast<double>(day_lost);
  if (no_source + day_lost > 0) {
    const std::string counts = "a day that exists was not loaded (no_source " +
                               std::to_string(no_source) + ", day_lost " +
                               std::to_string(day_lost) + ")";
    state.SkipWithError(counts.c_str());
  }
}
BENCHMARK(BM_LoadBesideADiscard)
    ->Name("store/races/load_beside_a_discard")
    ->Iterations(300)
    ->Repetitions(13)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
