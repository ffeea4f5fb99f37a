// Reading a large zstd JSON-lines body through the transport from a loopback server,
// against `curl | zstd -d` of the same body as the anchor. Both report the throughput
// of decompressed text (bytes_per_second); the transport also splits and checks lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "feed/http/agent_transport.h"
#include "testing/http_server.h"
#include "testing/zstd_frames.h"

namespace {

// About 64 MiB of lines shaped like Databento's 1-minute quote bars.
const std::string& body_text() {
  // Built on first call and kept, so every iteration of both benchmarks sees the same bytes. Lines
  // are appended until the text reaches 64 MiB; the last line carries it a little past, which the
  // 68 MiB reservation absorbs without reallocating.
  static const std::string text = [] {
    std::string out;
    out.reserve(68 << 20);
    std::uint64_t ts = 1709904600000000000ULL;
    for (std::uint32_t i = 0; out.size() < (64u << 20); ++i) {
      // Each line gets a later timestamp, and ids and bids vary through multiples of i taken
      // modulo a range: i = 1 gives id 100000 + 7919 = 107919.
      ts += 60000000000ULL;
      const std::uint32_t id = 100000 + (i * 7919u) % 50000u;
      const std::uint32_t bid = 1000000000u + (i * 104729u) % 900000000u;
      out += "{\"ts_recv\":\"" + std::to_string(ts) + "\",\"hd\":{\"ts_event\":\"" +
             std::to_string(ts) +
             "\",\"rtype\":196,\"publisher_id\":30,\"instrument_id\":" + std::to_string(id) +
             "},\"side\":\"N\",\"price\":null,\"size\":0,\"flags\":0,"
             "\"levels\":[{\"bid_px\":\"" +
             std::to_string(bid) + "\",\"ask_px\":\"" + std::to_string(bid + 50000000u) +
             "\",\"bid_sz\":" + std::to_string(i % 97) + ",\"ask_sz\":" + std::to_string(i % 89) +
             ",\"bid_pb\":30,\"ask_pb\":30}]}\n";
    }
    return out;
  }();
  return text;
}

// compressed is set before the constructor body runs, so the handler installed there always has
// the finished frames, and it answers every request with them whatever the path.
struct Served {
  testing_support::HttpServer server;
  std::string compressed = testing_support::zstd_frames(body_text());
  Served() {
    // The lambda captures this, so a Served must not move; served() keeps its single instance in a
    // function-local static.
    server.respond([this](const testing_support::RecordedRequest&) {
      return testing_support::ScriptedAnswer{.body = compressed};
    });
  }
};

Served& served() {
  static Served instance;
  return instance;
}

void BM_TransportZstdLines(benchmark::State& state) {
  Served& s = served();
  const feed::http::AgentTransport transport;
  const std::string url = s.server.url("/v0/timeseries.get_range");
  for (auto _ : state) {
    // Each iteration makes a fresh request and reads the whole body.
    auto response = transport.send({.url = url});
    if (!response) {
      state.SkipWithError(response.error().message.c_str());
      return;
    }
    auto lines = std::move(*response).opened();
    if (!lines) {
      state.SkipWithError(lines.error().message.c_str());
      return;
    }
    // Lines arrive without their newline, so one is added back per line; because the body ends in
    // a newline, the sum equals body_text().size() only when every line arrived.
    std::size_t bytes = 0;
    for (;;) {
      auto line = lines->next();
      if (!line) {
        state.SkipWithError(line.error().message.c_str());
        return;
      }
      // An empty result marks the end of the body.
      if (!*line) break;
      bytes += (*line)->size() + 1;
    }
    if (bytes != body_text().size()) {
      state.SkipWithError("short body");
      return;
    }
  }
  // Counted in decompressed bytes, the same measure as the curl pipe, so the two throughputs
  // compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_text().size()));
}
BENCHMARK(BM_TransportZstdLines)
    ->Name("http/zstd_lines/transport")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CurlPipeZstdAnchor(benchmark::State& state) {
  Served& s = served();
  const std::string command =
      "curl -sf '" + s.server.url("/v0/timeseries.get_range") + "' | zstd -dcq > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl | zstd -d failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_text().size()));
}
BENCHMARK(BM_CurlPipeZstdAnchor)
    ->Name("http/zstd_lines/curl_pipe_zstd_anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
