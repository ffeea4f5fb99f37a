// What entries refused for cash cost: a strategy that has lost its cash against the same
// strategy with every entry taken, on the same window, timed one after the other in one
// run.
//
// The strategy is a same-day short strangle (16-delta put and call, one contract, entered
// at 09:45 daily, 50 % target, 200 % stop, out at 15:45, the default configuration) on a
// generated chain of the shape of a loaded SPXW minute chain: 391 bars a day, 201 strikes
// 5 dollars apart, both rights, six expiries (0 to 7 days out), 943,182 quotes a day. With
// every entry taken (the default capital) the run opens at 09:45 and marks its position;
// broke, it tries to enter at every bar from 09:45 to 15:44 and is refused each time.
// Broke comes in two depths:
//   just_short  the capital is 97 % of the smallest margin the taken run needed, as a
//               strategy holds that has lost its way there; every strangle it would pick
//               is out of reach, but deep out-of-the-money strikes would not be, so each
//               refusal is known only from where the strikes lie (entry_refusal.h).
//   far_short   the capital is 40 % of that margin, below what any strike could need:
//               each refusal is known before any strike is chosen (engine/sim/
//               entry_refusal.h).
//
//   engine/refused/backtest/<depth>/<days>  run_backtest, taken and broke
//   engine/refused/sweep/<depth>/<days>     a 100-run sweep (10 targets x 10 stops)
// Counters: "ratio" is the broke time over the taken time; "taken_ms" and "broke_ms" the
// two times for the window, each the least of three; "broke_per_day_ms" the broke time per
// day, so that windows of 5, 10 and 20 days show how the cost grows with the window;
// "broke_us_per_attempt" the broke time per entry attempt (one a bar from 09:45 to 15:44);
// "peak_growth_mb" how far one broke run raises the resident memory beyond the chain at its
// peak (what a run keeps per day shows there). Building the chain is not timed; one window
// is in memory at a time (about 30 MB a day).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/sim/backtest.h"
#include "engine/sweep/sweep.h"
#include "engine/synth/synth_chain.h"

namespace {

using engine::market::Snapshot;
using engine::sim::BacktestConfig;
using engine::types::StrategySpec;

const std::vector<Snapshot>& chain(std::uint64_t days) {
  static std::map<std::uint64_t, std::vector<Snapshot>> chains;
  if (auto it = chains.find(days); it != chains.end()) return it->second;
  chains.clear();
  engine::synth::SynthConfig settings;
  settings.sessions = days;
  settings.bar_minutes = 1;
  settings.strike_step = 5;
  settings.strikes_each_side = 100;
  settings.expiries_ahead = 6;
  auto built = engine::synth::synth_chain(settings);
  if (!built) std::abort();
  return chains.emplace(days, std::move(*built)).first->second;
}

StrategySpec strangle() {
  using namespace engine::types;
  const auto leg = [](OptionType right) {
    return LegSpec{.option_type = right,
                   .side = Side::Short,
                   .quantity = 1,
                   .strike = strike::Delta{0.16},
                   .dte_override = std::nullopt};
  };
  return StrategySpec{
      .name = "0DTE short strangle",
      .underlying = "SPXW",
      .legs = {leg(OptionType::Put), leg(OptionType::Call)},
      .entry = {.dte = 0, .time_et = "09:45", .frequency = frequency::Daily{}, .max_concurrent = 1},
      .exit = {.profit_target_pct = 50,
               .stop_loss_pct = 200,
               .time_et = "15:45",
               .at_dte = std::nullopt,
               .max_days_in_trade = std::nullopt},
      .sizing = sizing::Contracts{1},
      .config = {},
  };
}

engine::sweep::SweepSpec grid() {
  namespace axis = engine::sweep::axis;
  axis::ProfitTargetPct targets;
  axis::StopLossPct stops;
  for (int i = 0; i < 10; ++i) {
    targets.values.push_back(25.0 + 5 * i);
    stops.values.push_back(100.0 + 25 * i);
  }
  return {strangle(), {targets, stops}};
}

// The broke configuration: `share` of the smallest margin the taken run needed.
BacktestConfig broke(const std::vector<Snapshot>& snapshots, double share) {
  const auto taken = engine::sim::run_backtest(strangle(), {}, snapshots);
  if (!taken || taken->trades.empty()) std::abort();
  double smallest = std::numeric_limits<double>::infinity();
  for (const auto& t : taken->trades) smallest = std::fmin(smallest, t.margin);
  BacktestConfig config;
  config.starting_capital = smallest * share;
  return config;
}

// A member of /proc/self/status ("VmRSS", "VmHWM": the resident size now and its peak) in
// MB, or nothing when it cannot be read.
std::optional<double> status_mb(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024;
  }
  return std::nullopt;
}

// How far `run` raises the resident size above what it was before, at its peak, in MB:
// the memory the allocator holds free goes back first (malloc_trim) and the peak is reset
// (Linux's clear_refs), so that earlier runs do not count.
template <class F>
std::optional<double> peak_growth_mb(F run) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::optional<double> before = status_mb("VmRSS");
  run();
  const std::optional<double> peak = status_mb("VmHWM");
  if (!before || !peak) return std::nullopt;
  return *peak - *before;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times run(config, snapshots, broke?) taken and then broke at every iteration, and
// reports the fastest of each: on a busy machine the least time is the one least
// disturbed.
template <class Run>
void compare(benchmark::State& state, double share, Run run) {
  const auto days = static_cast<std::uint64_t>(state.range(0));
  const std::vector<Snapshot>& snapshots = chain(days);
  const BacktestConfig taken_config;
  const BacktestConfig broke_config = broke(snapshots, share);
  // The broke run's peak memory beyond the chain, untimed, before any other run.
  const std::optional<double> growth = peak_growth_mb([&] { run(broke_config, snapshots, true); });
  double taken = std::numeric_limits<double>::infinity();
  double refused = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    run(taken_config, snapshots, false);
    taken = std::fmin(taken, seconds_since(start));
    start = std::chrono::steady_clock::now();
    run(broke_config, snapshots, true);
    refused = std::fmin(refused, seconds_since(start));
  }
  if (growth) state.counters["peak_growth_mb"] = *growth;
  state.counters["ratio"] = refused / taken;
  state.counters["taken_ms"] = taken * 1e3;
  state.counters["broke_ms"] = refused * 1e3;
  state.counters["broke_per_day_ms"] = refused * 1e3 / static_cast<double>(days);
  std::size_t attempts = 0;
  for (const Snapshot& s : snapshots) attempts += s.time.minute_et >= 585 && s.time.minute_et < 945;
  state.counters["broke_us_per_attempt"] = refused * 1e6 / static_cast<double>(attempts);
}

// Every entry taken (one trade a day), or every one refused (one refused run a day):
// anything else would time something else.
void expect(const engine::sim::BacktestStats& stats, std::uint64_t days, bool refused) {
  if (stats.trades != (refused ? 0 : days) || stats.skipped_entries != (refused ? days : 0)) {
    std::abort();
  }
}

void backtest(benchmark::State& state, double share) {
  const StrategySpec strategy = strangle();
  compare(state, share,
          [&](const BacktestConfig& config, const std::vector<Snapshot>& snapshots, bool refused) {
            auto result = engine::sim::run_backtest(strategy, config, snapshots);
            if (!result) std::abort();
            expect(result->stats, static_cast<std::uint64_t>(state.range(0)), refused);
            benchmark::DoNotOptimize(result);
          });
}

void sweep(benchmark::State& state, double share) {
  const engine::sweep::SweepSpec spec = grid();
  compare(state, share,
          [&](const BacktestConfig& config, const std::vector<Snapshot>& snapshots, bool refused) {
            auto result = engine::sweep::run_sweep(spec, config, snapshots);
            if (!result) std::abort();
            for (const auto& run : result->runs) {
              expect(run.stats, static_cast<std::uint64_t>(state.range(0)), refused);
            }
            benchmark::DoNotOptimize(result);
          });
}

// Registered window by window, so that each window's chain is built once; three
// iterations each (a broke window of 20 days took seconds before entries refused for cash
// were made cheap).
const bool registered = [] {
  struct Kind {
    const char* name;
    void (*run)(benchmark::State&, double);
    double share;
  };
  // just_short: 97 % of the smallest margin; far_short: 40 % of it.
  const Kind kinds[] = {{"engine/refused/backtest/just_short", backtest, 0.97},
                        {"engine/refused/backtest/far_short", backtest, 0.40},
                        {"engine/refused/sweep/just_short", sweep, 0.97},
                        {"engine/refused/sweep/far_short", sweep, 0.40}};
  for (const int days : {5, 10, 20}) {
    for (const Kind& kind : kinds) {
      benchmark::RegisterBenchmark(kind.name,
                                   [kind](benchmark::State& state) { kind.run(state, kind.share); })
          ->Arg(days)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    }
  }
  return true;
}();

}  // namespace
