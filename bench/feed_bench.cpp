// Assembling one fetched day: the step every vendor fetch ends with, on that day's thread.
// A full 1-minute session (391 bars) of 2,000 contracts, the rows arriving contract by
// contract as the terminal pages them (so consecutive rows are at different bars).
#include <benchmark/benchmark.h>

#include <vector>

#include "feed/assemble.h"

namespace {

using engine::market::Timestamp;

struct Day {
  std::vector<feed::assemble::UnderlyingPrice> prices;
  std::vector<feed::QuoteRow> rows;
};

Day full_session_day(int contracts) {
  Day day;
  constexpr int kBars = 391;
  for (int b = 0; b < kBars; ++b) {
    day.prices.push_back({Timestamp{20000, static_cast<std::uint16_t>(570 + b)}, 4500 + b * 0.1});
  }
  for (int c = 0; c < contracts; ++c) {
    for (int b = 0; b < kBars; ++b) {
      day.rows.push_back(feed::QuoteRow{
          .time = Timestamp{20000, static_cast<std::uint16_t>(570 + b)},
          .strike = 4000.0 + 5 * (c / 2),
          .bid = 1.0 + c * 0.01,
          .ask = 1.1 + c * 0.01,
          .expiry = 20000 + c % 30,
          .right = c % 2 ? engine::types::OptionType::Put : engine::types::OptionType::Call});
    }
  }
  return day;
}

void BM_AssembleFullSession(benchmark::State& state) {
  const Day day = full_session_day(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto chain = feed::assemble::assemble(day.prices, day.rows, 0.05, 0.01);
    benchmark::DoNotOptimize(chain);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(day.rows.size()));
}
BENCHMARK(BM_AssembleFullSession)
    ->Name("feed/assemble/full_session")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
