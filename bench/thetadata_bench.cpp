// ThetaData client benchmarks.
//
// thetadata/parse_*: a large page read into quote rows on one core, in MB/s of page text:
// a version-3 one-day page (grouped records, about 100 MB), the same quotes as flat
// version-3 records and as a version-2 bulk page. Each should read at 200 MB/s or more.
//
// thetadata/pull_10_days_v2: ten days pulled from the fake terminal on loopback the way the
// loading pipeline pulls them (8 days at a time, each by expiration in waves of 4, with at
// most 4 requests at the terminal at once, a version-2 terminal's default concurrency), in
// requests per second; beside it thetadata/fake_terminal_rate,
// the fake terminal's own rate serving the same requests to 32 plain clients that do
// nothing else. The client keeps the terminal busy when the two are close. The fake keeps
// what it rendered once, so that both measure serving and not the fake's page writing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "feed/http/agent_transport.h"
#include "testing/fake_terminal.h"
#include "testing/fake_terminal_pages.h"
#include "thetadata/client.h"
#include "thetadata/v2/pages.h"
#include "thetadata/v3/chain.h"

namespace {

using testing_support::FakeMarket;
using testing_support::FakeQuote;
using testing_support::FakeRange;

constexpr engine::market::DayNumber kDay = 19727;  // 2024-01-05

// One day of 1-minute quotes over about `contracts` contracts.
std::vector<FakeQuote> day_of_quotes(std::size_t contracts) {
  FakeMarket market;
  market.strikes.clear();
  for (std::size_t i = 0; i < (contracts + 1) / 2; ++i) market.strikes.push_back(4000 + 5.0 * i);
  const engine::market::DayNumber expirations[] = {kDay + 14};
  return testing_support::fake_quotes(market, expirations, FakeRange{kDay, kDay, 570, 960, 1});
}

const std::vector<FakeQuote>& quotes() {
  static const std::vector<FakeQuote> q = day_of_quotes(1700);  // about 100 MB as v3
  return q;
}

// Each page into a list of its own, as the client reads the page of a day.
template <class Parse>
void parse_page(benchmark::State& state, const std::string& page, Parse parse) {
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<feed::QuoteRow> read;
    if (!parse(page, read)) {
      state.SkipWithError("the page did not parse");
      return;
    }
    rows = read.size();
    benchmark::DoNotOptimize(read.data());
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(page.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = static_cast<double>(page.size()) / 1e6;
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_ParseV3OneDayPage(benchmark::State& state) {
  static const std::string page =
      testing_support::v3_chain_page(quotes(), testing_support::ChainForm::Grouped);
  parse_page(state, page, thetadata::v3::parse_chain);
}
BENCHMARK(BM_ParseV3OneDayPage)
    ->Name("thetadata/parse_v3_one_day_page")
    ->Unit(benchmark::kMillisecond);

void BM_ParseV3FlatPage(benchmark::State& state) {
  static const std::string page =
      testing_support::v3_chain_page(quotes(), testing_support::ChainForm::Flat);
  parse_page(state, page, thetadata::v3::parse_chain);
}
BENCHMARK(BM_ParseV3FlatPage)->Name("thetadata/parse_v3_flat_page")->Unit(benchmark::kMillisecond);

void BM_ParseV2BulkPage(benchmark::State& state) {
  static const std::string page = testing_support::v2_bulk_page(quotes(), "");
  parse_page(state, page, thetadata::v2::parse_quotes);
}
BENCHMARK(BM_ParseV2BulkPage)->Name("thetadata/parse_v2_bulk_page")->Unit(benchmark::kMillisecond);

// Ten weekdays of a root with daily expirations and 20 strikes, at 5-minute bars with
// expirations up to 17 days out: a small request (79 bars x 18 = 1,422), so 8 days at a time.
struct Pull {
  static constexpr engine::market::DayNumber kFirst = 19724;  // 2024-01-02

  Pull() {
    terminal.cache_answers = true;
    for (int d = 0; d < 40; ++d) terminal.market.expirations.push_back(kFirst + d);
    terminal.market.strikes.clear();
    for (int i = 0; i < 20; ++i) terminal.market.strikes.push_back(4650 + 5.0 * i);
  }

  feed::ChainRequest day(engine::market::DayNumber d) const {
    feed::ChainRequest r;
    r.option_root = "SPXW";
    r.underlying = feed::underlying::Index{"SPX"};
    r.start = r.end = d;
    r.interval_minutes = 5;
    r.max_dte = 17;
    r.session_start_minute = 570;
    r.session_end_minute = 960;
    return r;
  }

  // The ten days, in batches of days_in_flight, each day on a thread of its own.
  bool run(const thetadata::Client& client) const {
    std::vector<engine::market::DayNumber> days;
    for (int d = 0; days.size() < 10; ++d) {
      if ((kFirst + d + 4) % 7 != 0 && (kFirst + d + 4) % 7 != 6) days.push_back(kFirst + d);
    }
    const std::size_t batch = client.days_in_flight(day(days[0]));
    std::atomic<bool> ok = true;
    for (std::size_t first = 0; first < days.size(); first += batch) {
      std::vector<std::jthread> threads;
      for (std::size_t i = first; i < std::min(days.size(), first + batch); ++i) {
        threads.emplace_back([&, i] {
          try {  // a thread's exception fails the run instead of ending the program
            auto snapshots = client.snapshots(day(days[i]));
            if (!snapshots || snapshots->empty()) ok = false;
          } catch (...) {
            ok = false;
          }
        });
      }
    }
    return ok;
  }

  testing_support::FakeTerminal terminal;
};

void BM_PullTenDaysV2(benchmark::State& state) {
  Pull pull;
  const feed::http::AgentTransport transport;
  const thetadata::Client client(transport, thetadata::ApiVersion::V2, pull.terminal.base_url(),
                                 [](std::chrono::seconds) {});
  for (auto _ : state) {
    if (!pull.run(client)) {
      state.SkipWithError("the pull failed");
      return;
    }
  }
  state.counters["requests/s"] = benchmark::Counter(
      static_cast<double>(pull.terminal.targets().size()), benchmark::Counter::kIsRate);
  state.counters["max_in_flight"] = static_cast<double>(pull.terminal.max_in_flight());
}
BENCHMARK(BM_PullTenDaysV2)
    ->Name("thetadata/pull_10_days_v2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_FakeTerminalRate(benchmark::State& state) {
  // The requests of one pull, served again to 32 clients that only read the answers.
  Pull pull;
  const feed::http::AgentTransport transport;
  const thetadata::Client client(transport, thetadata::ApiVersion::V2, pull.terminal.base_url(),
                                 [](std::chrono::seconds) {});
  if (!pull.run(client)) {
    state.SkipWithError("the pull failed");
    return;
  }
  const std::vector<std::string> targets = pull.terminal.targets();
  const std::string base = pull.terminal.base_url();
  std::size_t served = 0;
  for (auto _ : state) {
    std::atomic<std::size_t> next = 0, failed = 0;
    std::vector<std::jthread> clients;
    for (int i = 0; i < 32; ++i) {
      clients.emplace_back([&] {
        try {  // a thread's exception fails the run instead of ending the program
          for (std::size_t k; (k = next++) < targets.size();) {
            auto response = transport.send({.url = base + targets[k]});
            if (!response || response->status != 200) {
              ++failed;
              continue;
            }
            auto text = std::move(*response).text();
            if (!text) ++failed;
            benchmark::DoNotOptimize(text);
          }
        } catch (...) {
          ++failed;
        }
      });
    }
    clients.clear();
    if (failed > 0) {
      state.SkipWithError("a request to the fake terminal failed");
      return;
    }
    served += targets.size();
  }
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(served), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FakeTerminalRate)
    ->Name("thetadata/fake_terminal_rate")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
