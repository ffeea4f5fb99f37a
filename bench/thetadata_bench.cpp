// ThetaData client benchmarks.
//
// thetadata/parse_*: a large page read into quote rows on one core, in MB/s of page text:
// a version-3 one-day page (grouped records, about 100 MB) and a version-2 bulk page of
// the same quotes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "testing/fake_terminal_pages.h"
#include "thetadata/v2/pages.h"
#include "thetadata/v3/chain.h"

namespace {

using testing_support::FakeMarket;
using testing_support::FakeQuote;
using testing_support::FakeRange;

constexpr engine::market::DayNumber kDay = 19727;  // 2024-01-05

// One day of 1-minute quotes over enough contracts for about `megabytes` of v3 page text.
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

}  // namespace
