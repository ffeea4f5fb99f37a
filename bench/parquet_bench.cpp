// A realistic day of the chain cache (2,001,920 quotes: 20 expiries x 128 strikes x both
// rights x 391 one-minute bars, prices in cents) written and fully read back by our
// Parquet library, single-threaded, beside DuckDB (one thread) reading the same file and
// writing the same rows with ZSTD level 3. The DuckDB figures are DuckDB's own timings of
// its statements, taken in the same run through the Node.js tools in testing/node.
// Counters: file_bytes is the size of the file each writer made.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/parquet/reader.h"
#include "platform/parquet/test_table.h"
#include "platform/parquet/writer.h"
#include "testing/node_tool.h"
#include "testing/temp_dir.h"

namespace {

using namespace platform::parquet;

struct Day {
  std::vector<std::uint16_t> minute;
  std::vector<std::int32_t> expiry, bid, spread;
  std::vector<double> strike, spot;
  std::vector<std::uint8_t> call;
  std::vector<ColumnSpec> specs = platform::parquet::test::day_file_specs();
  std::vector<KeyValue> kv = {{"quandrel.day", R"({"format_version":2,"date":19782})"}};

  std::vector<ColumnView> views() const {
    return {std::span(minute), std::span(expiry), std::span(strike), std::span(call),
            std::span(bid),    std::span(spread), std::span(spot)};
  }
};

// Rows in the day file's order: expiry, strike, puts before calls, minute. Spot walks in
// cents; each option's mid is its intrinsic value plus a time value that decays with the
// distance from spot, quoted with a spread of a few cents.
const Day& day() {
  static const Day d = [] {
    Day d;
    std::mt19937 rng(42);
    std::vector<double> spot(391);
    double s = 5000.0;
    for (double& x : spot) {
      s += static_cast<double>(static_cast<int>(rng() % 101) - 50) / 100.0;
      x = std::round(s * 100.0) / 100.0;
    }
    for (int e = 0; e < 20; ++e) {
      const double years = (1.0 + 3.0 * e) / 365.0;
      for (int k = 0; k < 128; ++k) {
        const double strike = 4680.0 + 5.0 * k;
        for (int call = 0; call < 2; ++call) {
          for (int m = 0; m < 391; ++m) {
            const double intrinsic = std::max(0.0, call ? spot[m] - strike : strike - spot[m]);
            const double time_value =
                200.0 * std::sqrt(years) * std::exp(-std::abs(spot[m] - strike) / 150.0);
            const auto mid =
                static_cast<std::int32_t>(std::round((intrinsic + time_value) * 100.0));
            const std::int32_t half = 5 + static_cast<std::int32_t>(rng() % 20);
            d.minute.push_back(static_cast<std::uint16_t>(570 + m));
            d.expiry.push_back(19782 + 1 + 3 * e);
            d.strike.push_back(strike);
            d.call.push_back(static_cast<std::uint8_t>(call));
            d.bid.push_back(std::max(mid - half, 0));
            d.spread.push_back(2 * half);
            d.spot.push_back(spot[m]);
          }
        }
      }
    }
    return d;
  }();
  return d;
}

struct Files {
  testing_support::TempDir dir;
  std::filesystem::path ours = dir.path() / "ours.parquet";
  std::filesystem::path theirs = dir.path() / "duckdb.parquet";
};

Files& files() {
  static Files f;
  return f;
}

bool write_ours(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const Day& d = day();
  const bool ok = write_file(fd, d.specs, d.views(), d.kv).has_value();
  return ::close(fd) == 0 && ok;
}

// Makes our file once, for the readers.
const std::filesystem::path& our_file() {
  static const bool written = write_ours(files().ours);
  (void)written;
  return files().ours;
}

void BM_Write(benchmark::State& state) {
  day();
  for (auto _ : state) {
    if (!write_ours(files().ours)) state.SkipWithError("write failed");
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(files().ours));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(day().minute.size()));
}

void read(benchmark::State& state, std::vector<std::size_t> columns) {
  const auto& path = our_file();
  for (auto _ : state) {
    auto reader = Reader::open(path);
    if (!reader) return state.SkipWithError(reader.error().message.c_str());
    auto batches = reader->batches(columns, 65536);
    Batch batch;
    std::size_t rows = 0;
    while (true) {
      auto more = batches->next(batch);
      if (!more) return state.SkipWithError(more.error().message.c_str());
      if (!*more) break;
      rows += batch.num_rows;
      benchmark::DoNotOptimize(batch.columns.data());
    }
    if (rows != day().minute.size()) return state.SkipWithError("short read");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(day().minute.size()));
}

void BM_Read(benchmark::State& state) { read(state, {0, 1, 2, 3, 4, 5, 6}); }
void BM_ReadFirstColumn(benchmark::State& state) { read(state, {0}); }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Runs `timed` state.max_iterations times in DuckDB after `setup` and reports its timings.
void duckdb(benchmark::State& state, const std::string& setup, const std::string& timed) {
  auto out = testing_support::run_node(
      "duckdb.mjs", {"time", std::to_string(state.max_iterations), setup, timed});
  if (!out) return state.SkipWithError(out.error().c_str());
  std::istringstream lines(*out);
  std::vector<double> seconds;
  for (double s; lines >> s;) seconds.push_back(s);
  if (seconds.size() != static_cast<std::size_t>(state.max_iterations)) {
    return state.SkipWithError("duckdb printed no timings");
  }
  std::size_t i = 0;
  for (auto _ : state) state.SetIterationTime(seconds[i++]);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(day().minute.size()));
}

void BM_DuckdbRead(benchmark::State& state) {
  const std::string query =
      "SELECT sum(minute_et), sum(expiry), sum(strike), count_if(is_call), sum(bid), sum(ask), "
      "sum(spot) FROM read_parquet(" +
      quoted(our_file()) + ")";
  duckdb(state, query, query);  // the setup run warms the file cache, as ours runs do
}

void BM_DuckdbReadFirstColumn(benchmark::State& state) {
  const std::string query = "SELECT sum(minute_et) FROM read_parquet(" + quoted(our_file()) + ")";
  duckdb(state, query, query);
}

void BM_DuckdbWrite(benchmark::State& state) {
  duckdb(state, "CREATE TABLE day AS SELECT * FROM read_parquet(" + quoted(our_file()) + ")",
         "COPY day TO " + quoted(files().theirs) +
             " (FORMAT parquet, COMPRESSION zstd, COMPRESSION_LEVEL 3)");
  if (std::filesystem::exists(files().theirs)) {
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(files().theirs));
  }
}

constexpr int kRuns = 5;
BENCHMARK(BM_Write)->Name("parquet/write_day")->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_DuckdbWrite)
    ->Name("parquet/write_day/duckdb")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns)
    ->UseManualTime();
BENCHMARK(BM_Read)->Name("parquet/read_day")->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_DuckdbRead)
    ->Name("parquet/read_day/duckdb")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns)
    ->UseManualTime();
BENCHMARK(BM_ReadFirstColumn)
    ->Name("parquet/read_day_first_column")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns);
BENCHMARK(BM_DuckdbReadFirstColumn)
    ->Name("parquet/read_day_first_column/duckdb")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns)
    ->UseManualTime();

}  // namespace
