// Reading Databento quote-bar answers: our line reader with the record's bid, ask and time,
// beside simdjson (on-demand, document stream) extracting the same members from the same
// JSON lines; and the Eastern-time and parity steps a fetch takes per line and per bar.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "databento/dbn/record.h"
#include "databento/eastern.h"
#include "databento/parity.h"
#include "databento/parse_line.h"

namespace {

constexpr std::int64_t k20240308At143100 = 1709908260;  // 2024-03-08 14:31:00 UTC

// About 16 MB of "cbbo-1m" lines as Databento writes them: 64-bit integers quoted.
const std::string& quote_lines() {
  static const std::string text = [] {
    std::mt19937_64 rng(7);
    std::string out;
    while (out.size() < 16'000'000) {
      const std::int64_t ts =
          (k20240308At143100 + 60 * static_cast<std::int64_t>(rng() % 391)) * 1'000'000'000;
      const std::int64_t bid = static_cast<std::int64_t>(rng() % 50000) * 10'000'000;
      const std::int64_t ask = bid + static_cast<std::int64_t>(1 + rng() % 500) * 10'000'000;
      out += R"({"ts_recv":")" + std::to_string(ts) + R"(","hd":{"ts_event":")" +
             std::to_string(ts - 1'000'000) + R"(","rtype":194,"publisher_id":30,)" +
             R"("instrument_id":)" + std::to_string(rng() % 100'000'000) +
             R"(},"price":"9223372036854775807","size":0,"side":"N","flags":0,)" +
             R"("levels":[{"bid_px":")" + std::to_string(bid) + R"(","ask_px":")" +
             std::to_string(ask) + R"(","bid_sz":)" + std::to_string(rng() % 100) +
             R"(,"ask_sz":)" + std::to_string(rng() % 100) + R"(,"bid_pb":30,"ask_pb":30}]})" +
             "\n";
    }
    return out;
  }();
  return text;
}

void count(benchmark::State& state, std::size_t lines) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * quote_lines().size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
}

void BM_ParseQuoteLines(benchmark::State& state) {
  const std::string_view text = quote_lines();
  std::size_t lines = 0;
  for (auto _ : state) {
    double sum = 0;
    lines = 0;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      auto record = databento::parse_line(text.substr(start, end - start));
      if (!record) state.SkipWithError("unreadable line");
      const auto market = record->market();
      const auto seconds = record->utc_seconds();
      sum += (market ? market->bid + market->ask : 0) + static_cast<double>(seconds.value_or(0)) +
             record->hd->instrument_id;
      ++lines;
      start = end + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  count(state, lines);
}
BENCHMARK(BM_ParseQuoteLines)
    ->Name("databento/parse_line/quote_bars")
    ->Unit(benchmark::kMillisecond);

std::int64_t integer_text(std::string_view text) {
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The same members through simdjson: the anchor for what reading these lines can cost.
void BM_SimdjsonQuoteLines(benchmark::State& state) {
  const simdjson::padded_string padded(quote_lines());
  simdjson::ondemand::parser parser;
  std::size_t lines = 0;
  for (auto _ : state) {
    double sum = 0;
    lines = 0;
    simdjson::ondemand::document_stream stream;
    if (parser.iterate_many(padded).get(stream)) state.SkipWithError("simdjson refused");
    for (auto doc : stream) {
      std::string_view ts, bid, ask;
      std::uint64_t id = 0;
      simdjson::ondemand::object record;
      if (doc.get_object().get(record) || record["ts_recv"].get_string().get(ts) ||
          record["hd"]["instrument_id"].get_uint64().get(id)) {
        state.SkipWithError("simdjson refused a line");
        break;
      }
      simdjson::ondemand::array levels;
      if (record["levels"].get_array().get(levels)) break;
      for (auto level : levels) {
        simdjson::ondemand::object first;
        if (level.get_object().get(first) || first["bid_px"].get_string().get(bid) ||
            first["ask_px"].get_string().get(ask)) {
          state.SkipWithError("simdjson refused a level");
        }
        break;
      }
      sum += static_cast<double>(integer_text(bid) + integer_text(ask)) / 1e9 +
             static_cast<double>(integer_text(ts) / 1'000'000'000) + static_cast<double>(id);
      ++lines;
    }
    benchmark::DoNotOptimize(sum);
  }
  count(state, lines);
}
BENCHMARK(BM_SimdjsonQuoteLines)
    ->Name("databento/simdjson_anchor/quote_bars")
    ->Unit(benchmark::kMillisecond);

void BM_EasternFromUtcSeconds(benchmark::State& state) {
  std::int64_t seconds = k20240308At143100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(databento::eastern::eastern_from_utc_seconds(seconds));
    seconds += 61;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EasternFromUtcSeconds)->Name("databento/eastern_from_utc_seconds");

// One session of 391 one-minute bars, 5 expiries of 200 strikes each, both sides quoted.
void BM_ParitySpots(benchmark::State& state) {
  std::mt19937_64 rng(11);
  databento::parity::Bars bars;
  for (std::uint16_t minute = 570; minute <= 960; ++minute) {
    auto& pairs = bars[{19790, minute}];
    for (std::int32_t expiry = 19790; expiry < 19795; ++expiry) {
      for (int k = 0; k < 200; ++k) {
        const double strike = 4000 + 5.0 * k;
        const double call = std::max(4500.0 - strike, 0.0) + static_cast<double>(rng() % 100) / 10;
        const double put = std::max(strike - 4500.0, 0.0) + static_cast<double>(rng() % 100) / 10;
        pairs[databento::parity::Key::of(expiry, strike)] = {call, put};
      }
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(databento::parity::parity_spots(bars, 0.05, 0.01));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bars.size()));
}
BENCHMARK(BM_ParitySpots)
    ->Name("databento/parity_spots/day_of_bars")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
