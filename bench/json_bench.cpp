// Reading a 50 MB array of quote-like records into structs: our text reader beside simdjson
// (on-demand API) and nlohmann-json (parse, then convert) on the same input, in one run.
// Each reports its throughput in MB/s of input.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/types/option_type.h"
#include "platform/json/json.h"

namespace {

using engine::types::OptionType;

// The record each reader fills; the declaration below lists every field as required.
struct BenchQuote {
  double strike = 0;
  double bid = 0;
  double ask = 0;
  std::int32_t expiry = 0;
  std::uint16_t minute_et = 0;
  OptionType right = OptionType::Call;
};

constexpr auto json_declaration(std::type_identity<BenchQuote>) {
  using namespace platform::json;
  return record<BenchQuote>("struct BenchQuote", required("strike", &BenchQuote::strike),
                            required("bid", &BenchQuote::bid), required("ask", &BenchQuote::ask),
                            required("expiry", &BenchQuote::expiry),
                            required("minute_et", &BenchQuote::minute_et),
                            required("right", &BenchQuote::right));
}

// About 50 MB of records with prices of a realistic shape (cents, some sub-cent).
const std::string& input() {
  // A fixed seed makes the input the same on every run. Strikes fall in 4000..4995 in steps of 5,
  // bids in 0.00..499.99, asks 0.01..5.00 above the bid, and minute_et in 570..960. Records are
  // written until the text passes 50,000,000 bytes, then the array is closed.
  static const std::string text = [] {
    std::mt19937_64 rng(42);
    std::string out;
    platform::json::Writer writer(out);
    writer.begin_array();
    while (out.size() < 50'000'000) {
      BenchQuote q;
      q.strike = 4000 + 5 * static_cast<double>(rng() % 200);
      q.bid = static_cast<double>(rng() % 50000) / 100;
      q.ask = q.bid + static_cast<double>(1 + rng() % 500) / 100;
      q.expiry = 19800 + static_cast<std::int32_t>(rng() % 60);
      q.minute_et = static_cast<std::uint16_t>(570 + rng() % 391);
      q.right = rng() % 2 ? OptionType::Call : OptionType::Put;
      platform::json::write(writer, q);
    }
    writer.end_array();
    return out;
  }();
  return text;
}

// kIsIterationInvariantRate multiplies the value by the iteration count and divides by elapsed
// time: a 50 MB input read 10 times in 2 s shows 250 MB/s. records comes from the last iteration.
void report(benchmark::State& state, std::size_t records) {
  const double bytes = static_cast<double>(input().size());
  state.counters["MB/s"] =
      benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["records"] = static_cast<double>(records);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input().size()));
}

void BM_Ours(benchmark::State& state) {
  const std::string& text = input();
  std::size_t records = 0;
  for (auto _ : state) {
    // Each iteration parses the whole text; a failure stops the benchmark with the reader's
    // message.
    auto quotes = platform::json::from_text<std::vector<BenchQuote>>(text);
    if (!quotes) {
      state.SkipWithError(quotes.error().message().c_str());
      return;
    }
    records = quotes->size();
    // Touching the data keeps the parse from being optimized away.
    benchmark::DoNotOptimize(quotes->data());
  }
  report(state, records);
}

void BM_Simdjson(benchmark::State& state) {
  // The padded copy is made outside the timed loop, and the parser is reused, so its buffers are
  // allocated once.
  const simdjson::padded_string text(input());
  simdjson::ondemand::parser parser;
  std::size_t records = 0;
  for (auto _ : state) {
    std::vector<BenchQuote> quotes;
    auto doc = parser.iterate(text);
    for (auto item : doc.get_array()) {
      simdjson::ondemand::object o = item.get_object();
      BenchQuote q;
      q.strike = o["strike"].get_double();
      q.bid = o["bid"].get_double();
      q.ask = o["ask"].get_double();
      q.expiry = static_cast<std::int32_t>(std::int64_t(o["expiry"].get_int64()));
      q.minute_et = static_cast<std::uint16_t>(std::uint64_t(o["minute_et"].get_uint64()));
      std::string_view right = o["right"].get_string();
      // Only the exact string "put" gives Put; any other value gives Call, here and in the
      // nlohmann reader.
      q.right = right == "put" ? OptionType::Put : OptionType::Call;
      quotes.push_back(q);
    }
    records = quotes.size();
    benchmark::DoNotOptimize(quotes.data());
  }
  report(state, records);
}

void BM_Nlohmann(benchmark::State& state) {
  const std::string& text = input();
  std::size_t records = 0;
  for (auto _ : state) {
    std::vector<BenchQuote> quotes;
    // The whole document tree is built before conversion, and both steps are timed.
    nlohmann::json doc = nlohmann::json::parse(text);
    // The array's size is known after parsing, so the vector is sized once.
    quotes.reserve(doc.size());
    for (const nlohmann::json& o : doc) {
      BenchQuote q;
      q.strike = o.at("strike").get<double>();
      q.bid = o.at("bid").get<double>();
      q.ask = o.at("ask").get<double>();
      q.expiry = o.at("expiry").get<std::int32_t>();
      q.minute_et = o.at("minute_et").get<std::uint16_t>();
      q.right =
          o.at("right").get_ref<const std::string&>() == "put" ? OptionType::Put : OptionType::Call;
      quotes.push_back(q);
    }
    records = quotes.size();
    benchmark::DoNotOptimize(quotes.data());
  }
  report(state, records);
}

void BM_OursWrite(benchmark::State& state) {
  // The quotes are parsed once outside the loop, so only writing is timed; the rate still uses the
  // input's size, not the written text's.
  const auto quotes = platform::json::from_text<std::vector<BenchQuote>>(input()).value();
  for (auto _ : state) {
    std::string text = platform::json::to_text(quotes);
    benchmark::DoNotOptimize(text.data());
  }
  report(state, quotes.size());
}

}  // namespace

// Registered together so the three readers run in one process on the same input.
BENCHMARK(BM_Ours)->Name("json/read_quotes_50MB/quandrel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simdjson)->Name("json/read_quotes_50MB/simdjson")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann)->Name("json/read_quotes_50MB/nlohmann")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursWrite)->Name("json/write_quotes_50MB/quandrel")->Unit(benchmark::kMillisecond);
