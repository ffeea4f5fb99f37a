// Reading Databento quote-bar answers. The client pulling a whole day of 1-minute quotes
// (about two million lines) from a loopback server shaped like the historical API, from
// the zstd body to the mids of every bar and the snapshots (aim: at least 1.5 million lines
// per second on one core); our quick and general line readers with the record's bid, ask
// and time, beside simdjson (on-demand, document stream) extracting the same members from
// the same JSON lines; and the Eastern-time and parity steps a fetch takes per line and per
// bar.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "databento/client.h"
#include "databento/dbn/quick_quote.h"
#include "databento/dbn/record.h"
#include "databento/eastern.h"
#include "databento/parity.h"
#include "databento/parse_line.h"
#include "feed/http/agent_transport.h"
#include "testing/fake_databento_lines.h"
#include "testing/http_server.h"
#include "testing/zstd_frames.h"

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

// Every line read into a record by `read` (false: the line is refused), with the record's
// bid, ask and time.
template <class Read>
void read_quote_lines(benchmark::State& state, Read read) {
  const std::string_view text = quote_lines();
  std::size_t lines = 0;
  for (auto _ : state) {
    double sum = 0;
    lines = 0;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      databento::dbn::Record record;
      if (!read(text.substr(start, end - start), record)) {
        state.SkipWithError("a line was refused");
        return;
      }
      const auto market = record.market();
      const auto seconds = record.utc_seconds();
      sum += (market ? market->bid + market->ask : 0) + static_cast<double>(seconds.value_or(0)) +
             record.hd->instrument_id;
      ++lines;
      start = end + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  count(state, lines);
}

// The general reader, which words every error.
void BM_ParseQuoteLines(benchmark::State& state) {
  read_quote_lines(state, [](std::string_view line, databento::dbn::Record& record) {
    auto read = databento::parse_line(line);
    if (!read) return false;
    record = std::move(*read);
    return true;
  });
}
BENCHMARK(BM_ParseQuoteLines)
    ->Name("databento/parse_line/quote_bars")
    ->Unit(benchmark::kMillisecond);

// The quick reader that a fetch tries first on every quote line.
void BM_QuickQuoteLines(benchmark::State& state) {
  read_quote_lines(state, databento::dbn::read_quote_quickly);
}
BENCHMARK(BM_QuickQuoteLines)
    ->Name("databento/quick_quote/quote_bars")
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
#ifdef SIMDJSON_THREADS_ENABLED
  // On one core like ours: a threaded document stream indexes the next batch on a thread of
  // its own, whose time the benchmark's CPU clock does not see.
  parser.threaded = false;
#endif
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

// One day of SPXW as the historical API serves it: definitions of 5,120 contracts (8
// daily expiries of 320 strikes, calls and puts), then 391 one-minute bars each quoting every
// contract, 2,001,920 quote lines in all, one zstd frame per bar.
class ServedDay {
 public:
  static constexpr engine::market::DayNumber kDay = 19790;  // 2024-03-08
  static constexpr int kExpiries = 8;
  static constexpr int kStrikes = 320;
  static constexpr int kBars = 391;
  static constexpr std::size_t kQuoteLines = std::size_t{kExpiries} * kStrikes * 2 * kBars;

  ServedDay() {
    using testing_support::fake_databento::definition_line;
    using testing_support::fake_databento::quote_line;
    std::string text;
    for (std::uint32_t id = 0; id < kContracts; ++id) {
      text += definition_line(instrument(id), symbol(id), kMidnight) + "\n";
    }
    definitions_ = testing_support::zstd_frames(text);
    std::mt19937_64 rng(3);
    for (int bar = 0; bar < kBars; ++bar) {
      text.clear();
      const std::int64_t stamp = kMidnight + (570 + bar) * 60;  // at the end of its minute
      for (std::uint32_t id = 0; id < kContracts; ++id) {
        const double mid = fair(id) + static_cast<double>(rng() % 20) * 0.05;
        text += quote_line(instrument(id), stamp, mid - 0.05, mid + 0.05) + "\n";
      }
      quotes_ += testing_support::zstd_frames(text);
    }
    server_.respond([this](const testing_support::RecordedRequest& request) {
      const bool definitions = request.body.find("schema=definition") != std::string::npos;
      return testing_support::ScriptedAnswer{.body = definitions ? definitions_ : quotes_};
    });
  }

  std::string base_url() const { return server_.url(""); }
  std::size_t compressed_bytes() const { return quotes_.size(); }

 private:
  static constexpr std::uint32_t kContracts = kExpiries * kStrikes * 2;
  static constexpr std::int64_t kMidnight = 1709874000;  // 2024-03-08 05:00 UTC

  static std::uint32_t instrument(std::uint32_t contract) { return 1'000'003 + contract * 7919; }
  static int expiry_of(std::uint32_t contract) { return static_cast<int>(contract / 2 / kStrikes); }
  static double strike_of(std::uint32_t contract) { return 3700 + 5.0 * (contract / 2 % kStrikes); }
  static bool is_call(std::uint32_t contract) { return contract % 2 == 0; }

  // "SPXW  2403DDCSSSSSSSS", expiring on the day and on each of the seven after it.
  static std::string symbol(std::uint32_t contract) {
    char text[32];
    std::snprintf(text, sizeof text, "SPXW  2403%02d%c%08d", 8 + expiry_of(contract),
                  is_call(contract) ? 'C' : 'P',
                  static_cast<int>(std::lround(strike_of(contract) * 1000)));
    return text;
  }

  // A price near parity with a spot of 4500.
  static double fair(std::uint32_t contract) {
    const double intrinsic =
        is_call(contract) ? 4500 - strike_of(contract) : strike_of(contract) - 4500;
    return std::max(intrinsic, 0.0) + 2 + 3 * expiry_of(contract);
  }

  testing_support::HttpServer server_;
  std::string definitions_;
  std::string quotes_;
};

void BM_ClientQuoteDay(benchmark::State& state) {
  static const ServedDay day;
  const feed::http::AgentTransport transport;
  const databento::Client client(transport, "bench-key",
                                 databento::ClientOptions{.base_url = day.base_url()});
  const feed::ChainRequest request{.option_root = "SPXW",
                                   .underlying = feed::underlying::Index{"SPX"},
                                   .start = ServedDay::kDay,
                                   .end = ServedDay::kDay,
                                   .interval_minutes = 1,
                                   .max_dte = 3660,
                                   .session_start_minute = 570,
                                   .session_end_minute = 960,
                                   .rate = 0.05,
                                   .dividend_yield = 0.01};
  for (auto _ : state) {
    auto fetched = client.snapshots(request);
    if (!fetched || fetched->snapshots.size() != ServedDay::kBars) {
      state.SkipWithError("the day did not come through");
      return;
    }
    benchmark::DoNotOptimize(fetched);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ServedDay::kQuoteLines));
  state.counters["zstd_MB"] = static_cast<double>(day.compressed_bytes()) / 1e6;
}
// Lines per second of the calling thread's CPU time, which includes receiving and
// decompressing the body; the server runs on threads of its own.
BENCHMARK(BM_ClientQuoteDay)
    ->Name("databento/client/quote_day_from_loopback")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
        pairs.emplace_back(databento::parity::Key::of(expiry, strike),
                           databento::parity::Pair{call, put});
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
