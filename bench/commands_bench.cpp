// The command layer's own cost, each beside what it wraps in the same run.
//
// commands/price_option: one price_option request through the handler alone (argument
// reading, the engine's pricing, the answer's text): the anchor of host/invoke_round_trip,
// which adds the real window's bridge.
//
// app/load_chain/cache_20x300k: load_chain from the cache through the handler, on the
// window of load/cache_20x300k (20 days of about 300,000 quotes): the load plus the
// summary and the slot exchange. Compare with load/cache_20x300k; aim: under 5 % more.
//
// app/run_loaded_backtest/20x300k and app/run_loaded_sweep/20x300k/1000: the demo
// strategy (on SPX) through the handler over that window once loaded, the sweep over 1,000
// combinations; beside each, .../engine: the engine called directly on the same snapshots
// with the same configuration, and .../engine_and_text: the same followed by the result's
// compact JSON text, which the command must write as its answer and the engine alone does
// not (some 530 KB for the backtest, whose equity curve has a point per snapshot). Aim: the
// command layer under 2 % of the run. The runs are answered to a reply that takes the text
// and wakes the benchmark, as a host hands an answer on; the test host's page, which keeps
// a copy of every answer in its log, would time that copying with the command.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/chain/loaded_chain_run.h"
#include "app/commands/handler.h"
#include "bench/load_fixture.h"
#include "engine/sim/backtest.h"
#include "engine/sweep/sweep.h"
#include "engine/synth/demo_strategy.h"
#include "platform/json/json.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::IpcAnswer;

// The handler of the filled cache's state, and a host for it.
struct Commands {
  testing_support::ScriptedSaveDialog dialog;
  quandrel_lib::AppState& state = bench_support::load_terminal().filled_state;
  quandrel_lib::Handler handler{state, dialog};
  testing_support::TestHost host{
      [this](platform::ipc::Request& request) { return handler.handle(request); }};
};

Commands& commands() {
  static Commands c;
  return c;
}

std::string load_arguments(Commands& c) {
  const std::uint64_t channel = c.host.page()->open_channel();
  return R"({"source":{"vendor":"cache"},"request":)" +
         platform::json::to_text(bench_support::load_window_request()) + R"(,"onProgress":)" +
         testing_support::TestPage::channel_argument(channel) + "}";
}

// The window loaded once through the handler, for the runs.
const quandrel_lib::RunPermit& loaded() {
  static const quandrel_lib::RunPermit permit = [] {
    Commands& c = commands();
    if (!c.host.call("load_chain", load_arguments(c)).resolved) std::abort();
    auto gate = quandrel_lib::loaded_chain_run(c.state, "SPX");
    if (!gate) std::abort();
    return *gate;
  }();
  return permit;
}

engine::types::StrategySpec strategy() {
  engine::types::StrategySpec spec = engine::synth::demo_strategy();
  spec.underlying = "SPX";
  return spec;
}

engine::sweep::SweepSpec sweep_1000() {
  std::vector<std::optional<double>> targets;
  std::vector<std::optional<double>> stops;
  for (int i = 1; i <= 40; ++i) targets.push_back(2.5 * i);
  for (int i = 1; i <= 25; ++i) stops.push_back(20.0 * i);
  return {.base = strategy(),
          .axes = {engine::sweep::axis::ProfitTargetPct{targets},
                   engine::sweep::axis::StopLossPct{stops}}};
}

// A reply that keeps the text, as cheaply as a reply can.
class KeepingReply final : public platform::ipc::Reply {
 public:
  explicit KeepingReply(std::string& out) : out_(out) {}
  void resolve(std::string json) override { out_ = std::move(json); }
  void reject(std::string json) override { out_ = std::move(json); }

 private:
  std::string& out_;
};

// A reply that hands the answer over to one waiting thread, moved, and keeps nothing.
class HandingReply final : public platform::ipc::Reply {
 public:
  struct Slot {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<IpcAnswer> answer;
  };

  explicit HandingReply(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
  ~HandingReply() override { settle({false, "\"the command ended without an answer\""}); }
  void resolve(std::string json) override { settle({true, std::move(json)}); }
  void reject(std::string json) override { settle({false, std::move(json)}); }

 private:
  void settle(IpcAnswer answer) {
    {
      const std::lock_guard hold(slot_->mutex);
      if (slot_->answer) return;
      slot_->answer = std::move(answer);
    }
    slot_->changed.notify_one();
  }

  std::shared_ptr<Slot> slot_;
};

// `command` through the handler, waiting for its answer.
IpcAnswer call(const std::string& command, const std::string& arguments) {
  auto slot = std::make_shared<HandingReply::Slot>();
  platform::ipc::Request request{command, arguments, std::make_unique<HandingReply>(slot), nullptr};
  if (!commands().handler.handle(request)) return {false, "\"not taken\""};
  std::unique_lock hold(slot->mutex);
  slot->changed.wait(hold, [&] { return slot->answer.has_value(); });
  return std::move(*slot->answer);
}

void BM_PriceOption(benchmark::State& state) {
  static testing_support::ScriptedSaveDialog dialog;
  static testing_support::TempDir dir;
  static quandrel_lib::AppState app(dir.path());
  static quandrel_lib::Handler handler(app, dialog);
  std::string answer;
  for (auto _ : state) {
    platform::ipc::Request request{"price_option",
                                   R"({"req":{"option_type":"call","spot":100,"strike":100,)"
                                   R"("years_to_expiry":1,"sigma":0.2,"rate":0.05,)"
                                   R"("dividend_yield":0}})",
                                   std::make_unique<KeepingReply>(answer), nullptr};
    handler.handle(request);
    benchmark::DoNotOptimize(answer);
  }
  if (!answer.starts_with("{\"price\":")) state.SkipWithError(answer.c_str());
}
BENCHMARK(BM_PriceOption)->Name("commands/price_option");

void BM_LoadChainFromCache(benchmark::State& state) {
  Commands& c = commands();
  for (auto _ : state) {
    const IpcAnswer answer = c.host.call("load_chain", load_arguments(c));
    if (!answer.resolved) {
      state.SkipWithError(answer.json.c_str());
      return;
    }
  }
}
BENCHMARK(BM_LoadChainFromCache)
    ->Name("app/load_chain/cache_20x300k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

void BM_RunLoadedBacktest(benchmark::State& state) {
  loaded();
  const std::string arguments = "{\"spec\":" + platform::json::to_text(strategy()) + "}";
  for (auto _ : state) {
    const IpcAnswer answer = call("run_loaded_backtest", arguments);
    if (!answer.resolved) {
      state.SkipWithError(answer.json.c_str());
      return;
    }
  }
}
BENCHMARK(BM_RunLoadedBacktest)
    ->Name("app/run_loaded_backtest/20x300k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// With kText, the result's answer text is written too.
template <bool kText>
void BM_EngineBacktest(benchmark::State& state) {
  const quandrel_lib::RunPermit& permit = loaded();
  const engine::types::StrategySpec spec = strategy();
  const engine::sim::BacktestConfig config = permit.settled(spec.config);
  for (auto _ : state) {
    auto result = engine::sim::run_backtest(spec, config, *permit.snapshots);
    if constexpr (kText) {
      std::string text = platform::json::to_text(*result);
      benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK_TEMPLATE(BM_EngineBacktest, false)
    ->Name("app/run_loaded_backtest/20x300k/engine")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_EngineBacktest, true)
    ->Name("app/run_loaded_backtest/20x300k/engine_and_text")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RunLoadedSweep(benchmark::State& state) {
  loaded();
  const std::string arguments = "{\"sweep\":" + platform::json::to_text(sweep_1000()) + "}";
  for (auto _ : state) {
    const IpcAnswer answer = call("run_loaded_sweep", arguments);
    if (!answer.resolved) {
      state.SkipWithError(answer.json.c_str());
      return;
    }
  }
}
BENCHMARK(BM_RunLoadedSweep)
    ->Name("app/run_loaded_sweep/20x300k/1000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// With kText, the result's answer text is written too.
template <bool kText>
void BM_EngineSweep(benchmark::State& state) {
  const quandrel_lib::RunPermit& permit = loaded();
  const engine::sweep::SweepSpec sweep = sweep_1000();
  const engine::sim::BacktestConfig config = permit.settled(sweep.base.config);
  for (auto _ : state) {
    auto result = engine::sweep::run_sweep(sweep, config, *permit.snapshots);
    if constexpr (kText) {
      std::string text = platform::json::to_text(*result);
      benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK_TEMPLATE(BM_EngineSweep, false)
    ->Name("app/run_loaded_sweep/20x300k/1000/engine")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_EngineSweep, true)
    ->Name("app/run_loaded_sweep/20x300k/1000/engine_and_text")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
