// The desktop bridge's own cost, in the real window on the test page:
//   host/invoke_round_trip   price_option from the page through the bridge to the
//                            program's handler and back (aim: median under 0.5 ms),
//                            beside commands/price_option, the handler alone;
//   host/channel_messages    20,000 progress messages through one channel into the page,
//                            until the answer that follows them (aim: under 0.5 s).
// The window ones need a display (run under testing/with-xvfb); without one they are
// skipped with a message saying so. Each iteration runs a batch in the page and is timed
// there; a figure is one round trip, or one whole channel.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "platform/host/test_window.h"
#include "platform/ipc/channel_argument.h"
#include "platform/json/json.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace {

constexpr const char* price_arguments =
    R"({"req":{"option_type":"call","spot":100,"strike":100,"years_to_expiry":1,)"
    R"("sigma":0.2,"rate":0.05,"dividend_yield":0}})";

// The program's handler over a state in a fresh folder, for the whole run.
quandrel_lib::Handler& handler() {
  static testing_support::TempDir dir;
  static quandrel_lib::AppState state(dir.path());
  static testing_support::ScriptedSaveDialog dialog;
  static quandrel_lib::Handler handler(state, dialog);
  return handler;
}

// A Reply that only keeps the answer (quick commands answer before handle returns).
class KeptReply final : public platform::ipc::Reply {
 public:
  explicit KeptReply(std::string& into) : into_(into) {}
  void resolve(std::string json) override { into_ = std::move(json); }
  void reject(std::string json) override { into_ = std::move(json); }

 private:
  std::string& into_;
};

void commands_price_option(benchmark::State& state) {
  std::string answer;
  for (auto _ : state) {
    platform::ipc::Request request{"price_option", price_arguments,
                                   std::make_unique<KeptReply>(answer), nullptr};
    handler().handle(request);
    benchmark::DoNotOptimize(answer);
  }
  if (answer.find("\"price\"") == std::string::npos) state.SkipWithError(answer.c_str());
}
BENCHMARK(commands_price_option)->Name("commands/price_option");

// The window, or nothing (and the reason given to the benchmark) without a display.
platform::host::testing::TestWindow* window(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run the benchmark under testing/with-xvfb");
    return nullptr;
  }
  auto& t = platform::host::testing::TestWindow::get();
  t.commands = [](platform::ipc::Request& request) { return handler().handle(request); };
  return &t;
}

// Runs `script` (which returns its own elapsed milliseconds) once per iteration and
// reports that time divided by `per`.
void timed_in_page(benchmark::State& state, platform::host::testing::TestWindow& t,
                   const std::string& script, int per) {
  for (auto _ : state) {
    auto ms = t.js(script);
    if (!ms) {
      state.SkipWithError(ms.error().c_str());
      return;
    }
    state.SetIterationTime(std::stod(*ms) / 1000.0 / per);
  }
}

void host_invoke_round_trip(benchmark::State& state) {
  auto* t = window(state);
  if (!t) return;
  constexpr int batch = 200;
  const std::string script = "const args = " + std::string(price_arguments) +
                             ";"
                             "await __QUANDREL__.invoke('price_option', args);"
                             "const t0 = performance.now();"
                             "for (let i = 0; i < " +
                             std::to_string(batch) +
                             "; ++i) {"
                             "  await __QUANDREL__.invoke('price_option', args); }"
                             "return performance.now() - t0;";
  timed_in_page(state, *t, script, batch);
}
BENCHMARK(host_invoke_round_trip)
    ->Name("host/invoke_round_trip")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10)
    ->Repetitions(5);

struct ProgressArguments {
  std::string on_progress;
};

constexpr auto json_declaration(std::type_identity<ProgressArguments>) {
  using namespace platform::json;
  return record<ProgressArguments>("struct ProgressArguments",
                                   required("onProgress", &ProgressArguments::on_progress));
}

void host_channel_messages(benchmark::State& state) {
  auto* t = window(state);
  if (!t) return;
  constexpr int messages = 20000;
  // A worker sends the messages, as a load's thread does, then answers.
  std::vector<std::thread> workers;
  t->commands = [&workers](platform::ipc::Request& request) {
    if (request.command != "progress") return false;
    auto args = platform::json::from_text<ProgressArguments>(request.arguments).value();
    auto channel =
        request.page->channel(platform::ipc::channel_id(args.on_progress).value()).value();
    workers.emplace_back([channel = std::move(channel), reply = std::move(request.reply)] {
      for (int i = 0; i < messages; ++i) {
        channel->send(R"({"phase":"pulling","days_done":)" + std::to_string(i) +
                      R"(,"days_total":20000})");
      }
      reply->resolve("null");
    });
    return true;
  };
  const std::string script =
      "let got = 0; const ch = new __QUANDREL__.Channel(() => ++got);"
      "const t0 = performance.now();"
      "await __QUANDREL__.invoke('progress', {onProgress: ch});"
      "const ms = performance.now() - t0;"
      "if (got !== " +
      std::to_string(messages) +
      ") throw new Error('got ' + got);"
      "return ms;";
  timed_in_page(state, *t, script, 1);
  for (auto& w : workers) w.join();
}
BENCHMARK(host_channel_messages)
    ->Name("host/channel_messages")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

}  // namespace
