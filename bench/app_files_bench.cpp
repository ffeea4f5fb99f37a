// The user's files: the CSV text of a 10,000-run sweep beside one write of the same bytes,
// and a save into a library of 100 strategies beside a bare write, fsync and rename of the
// same file text (with and without the directory flush a save adds).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "app/export/csv_text.h"
#include "app/library/library.h"
#include "engine/synth/demo_strategy.h"
#include "testing/temp_dir.h"

namespace {

// A sweep's own result of 10 x 10 x 100 combinations, with statistics as runs give them.
engine::sweep::SweepResult sweep_result() {
  engine::sweep::SweepResult result;
  result.axis_labels = {"Stop loss %", "Profit target %", "Short call delta"};
  result.axis_values.resize(3);
  result.axis_values[0].push_back("off");
  for (int i = 1; i < 10; ++i) result.axis_values[0].push_back(std::to_string(25 * i));
  for (int i = 0; i < 10; ++i) result.axis_values[1].push_back(std::to_string(10 + 5 * i));
  for (int i = 0; i < 100; ++i) {
    result.axis_values[2].push_back(std::to_string(0.05 + 0.004 * i).substr(0, 5));
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> pnl(-25'000, 40'000), pct(0, 100);
  for (std::uint64_t a = 0; a < 10; ++a) {
    for (std::uint64_t b = 0; b < 10; ++b) {
      for (std::uint64_t c = 0; c < 100; ++c) {
        engine::sim::BacktestStats s;
        s.trades = 40 + random() % 400;
        s.wins = s.trades * (random() % 100) / 100;
        s.losses = s.trades - s.wins;
        s.win_rate = 100.0 * static_cast<double>(s.wins) / static_cast<double>(s.trades);
        s.total_pnl = pnl(random);
        s.final_equity = 100'000 + s.total_pnl;
        s.avg_win = pct(random) * 7.3;
        s.avg_loss = pct(random) * 5.1;
        if (s.losses > 0) s.profit_factor = pct(random) / 31.0;
        s.max_drawdown = pct(random) * 123.4;
        s.max_drawdown_pct = pct(random) / 3;
        s.cagr = pct(random) / 2 - 20;
        s.max_margin_used = pct(random) * 480;
        s.max_margin_pct = pct(random) / 2;
        s.skipped_entries = random() % 5;
        result.runs.push_back({{a, b, c}, s});
      }
    }
  }
  return result;
}

void BM_SweepCsv(benchmark::State& state) {
  const auto result = sweep_result();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = quandrel_lib::sweep_csv(result);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SweepCsv)->Name("app/export_sweep_csv/10000")->Unit(benchmark::kMicrosecond);

// The anchor: the same bytes written into a file with one write call, the file emptied
// first as the export's open empties it.
void BM_SweepCsvWrite(benchmark::State& state) {
  const std::string text = quandrel_lib::sweep_csv(sweep_result());
  testing_support::TempDir dir;
  const int fd = ::open((dir.path() / "sweep.csv").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  for (auto _ : state) {
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      state.SkipWithError("write failed");
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SweepCsvWrite)
    ->Name("app/export_sweep_csv/10000/one_write")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

struct Library100 {
  testing_support::TempDir dir;
  quandrel_lib::library::Library library{dir.path() / "strategies.json"};

  Library100() {
    quandrel_lib::library::Strategies strategies;
    for (int i = 0; i < 100; ++i) {
      auto spec = engine::synth::demo_strategy();
      spec.name = "Strategy " + std::to_string(1000 + i);
      strategies.push_back(std::move(spec));
    }
    if (!library.write(strategies)) std::abort();
  }
};

// Saving replaces one of the 100 strategies, so the library keeps its size.
void BM_SaveStrategy(benchmark::State& state) {
  Library100 lib;
  auto spec = engine::synth::demo_strategy();
  spec.name = "Strategy 1050";
  for (auto _ : state) {
    if (!lib.library.save(spec)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveStrategy)
    ->Name("app/save_strategy/100")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The anchors: the same file text written to a temporary file, flushed and renamed onto the
// library, with nothing read, parsed or formatted; and the same followed by the flush of
// the directory that makes the rename itself durable, as a save does.
void BM_SaveStrategyBare(benchmark::State& state) {
  const bool sync_directory = state.range(0) != 0;
  Library100 lib;
  const std::string text = engine::types::strategies_to_text(*lib.library.list(), true);
  const std::string target = lib.library.path().string();
  const std::string temporary = (lib.dir.path() / "strategies.saving").string();
  for (auto _ : state) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 ||
        std::rename(temporary.c_str(), target.c_str()) != 0) {
      state.SkipWithError("write failed");
    }
    if (sync_directory) {
      const int dir = ::open(lib.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0) state.SkipWithError("sync failed");
    }
  }
}
BENCHMARK(BM_SaveStrategyBare)
    ->Name("app/save_strategy/100/write_fsync_rename")
    ->Arg(0)
    ->Arg(1)
    ->ArgName("dirsync")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
