// Chain loads through the real loading pipeline.
//
// load/pull_20x300k_v3: a 20-day window pulled from the fake ThetaData Terminal on
// loopback (API version 3, the one-day form, 8 days in flight) into an empty cache: 391
// one-minute bars a day of 768 contracts (128 strikes x 3 expiries x call and put), about
// 300,000 quotes a day, fetched, checked, assembled, written as day files and read back.
// The fake keeps every answer it rendered during an untimed first load, so the timed
// loads measure the pipeline and not the fake's page writing.
//
// load/cache_20x300k: the same window loaded again from the cache alone (the source
// choice "cache"): the coverage check, then the parallel read-back of the 20 day files.
// Compare with store/read_window_20x300k, the store's read of such a window by itself.
//
// load/fake_terminal_20x300k_v3: beside the pull, the requests of one pull sent again to
// the fake, 8 at a time, by plain transport calls that only read each answer's text: what
// serving and moving the window's pages over loopback costs without the pipeline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/loading/load_window.h"
#include "bench/load_fixture.h"
#include "feed/http/agent_transport.h"
#include "testing/temp_dir.h"

namespace {

using bench_support::kLoadDays;

feed::ChainRequest window() { return bench_support::load_window_request(); }

std::expected<quandrel_lib::LoadedWindow, quandrel_lib::AppError> pull(
    const quandrel_lib::AppState& state, const quandrel_lib::VendorAddresses& addresses) {
  return quandrel_lib::load_window(
      quandrel_lib::vendor::ThetaData{thetadata::ApiVersion::V3}, window(), state,
      [](const quandrel_lib::LoadProgress&) {}, addresses);
}

void report(benchmark::State& state, const quandrel_lib::LoadedWindow& loaded) {
  std::uint64_t quotes = 0;
  for (const auto& bar : loaded.snapshots) quotes += bar.quotes.size();
  state.counters["quotes_per_day"] = static_cast<double>(quotes) / kLoadDays;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * quotes));
}

void BM_PullWindow(benchmark::State& state) {
  const bench_support::LoadTerminal& t = bench_support::load_terminal();
  std::unique_ptr<quandrel_lib::LoadedWindow> last;
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<testing_support::TempDir>();
    const quandrel_lib::AppState app(dir->path());
    state.ResumeTiming();
    auto loaded = pull(app, t.addresses);
    if (!loaded || loaded->source.days_pulled != kLoadDays) {
      state.SkipWithError("the pull failed");
      return;
    }
    state.PauseTiming();
    last = std::make_unique<quandrel_lib::LoadedWindow>(std::move(*loaded));
    dir.reset();
    state.ResumeTiming();
  }
  report(state, *last);
}
BENCHMARK(BM_PullWindow)
    ->Name("load/pull_20x300k_v3")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_CacheWindow(benchmark::State& state) {
  const quandrel_lib::AppState& app = bench_support::load_terminal().filled_state;
  std::unique_ptr<quandrel_lib::LoadedWindow> last;
  for (auto _ : state) {
    auto loaded = quandrel_lib::load_window(quandrel_lib::source::Cache{}, window(), app,
                                            [](const quandrel_lib::LoadProgress&) {});
    if (!loaded || loaded->source.days_cached != kLoadDays) {
      state.SkipWithError("the cached load failed");
      return;
    }
    state.PauseTiming();
    last = std::make_unique<quandrel_lib::LoadedWindow>(std::move(*loaded));
    state.ResumeTiming();
  }
  report(state, *last);
}
BENCHMARK(BM_CacheWindow)
    ->Name("load/cache_20x300k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);  // past the first reads, whose freshly mapped memory costs page faults

void BM_FakeTerminal(benchmark::State& state) {
  const bench_support::LoadTerminal& t = bench_support::load_terminal();
  const std::vector<std::string>& targets = t.requests;
  const std::string base = t.fake.base_url();
  const feed::http::AgentTransport transport;
  std::atomic<std::size_t> bytes = 0;
  for (auto _ : state) {
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> ok = true;
    std::vector<std::jthread> senders;
    for (int i = 0; i < 8; ++i) {
      senders.emplace_back([&] {
        try {  // a thread's exception fails the run instead of ending the program
          for (std::size_t k; (k = next++) < targets.size();) {
            auto response = transport.send({.url = base + targets[k]});
            auto text = response ? std::move(*response).text() : std::unexpected(response.error());
            if (!text) ok = false;
            if (text) bytes += text->size();
          }
        } catch (...) {
          ok = false;
        }
      });
    }
    senders.clear();
    if (!ok) {
      state.SkipWithError("a request failed");
      return;
    }
  }
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["requests"] = static_cast<double>(targets.size());
}
BENCHMARK(BM_FakeTerminal)
    ->Name("load/fake_terminal_20x300k_v3")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
