// Parameter sweeps: one strategy run over every combination of a grid of parameter values.
//
// run_sweep checks the axes, then runs every combination as a backtest on the process-wide
// data-parallel pool (platform/pool), all on one chain index shared by every run, and keeps
// only each run's statistics. Combination k decodes as a mixed-radix number whose last
// axis varies fastest; its strategy is a copy of the base with the axes applied in list
// order, so of two axes touching one field the later decides. Each run is bit for bit the
// statistics of a plain run_backtest of that strategy with `config`, and the answer is the
// same whatever the number of threads.
//
// Errors: the axis checks run in list order before any backtest and stop at the first
// failure: empty_axis (the axis's caption), leg_out_of_range (the leg as given),
// too_many_combinations (the product so far once it passes kMaxCombinations, or 2^64 - 1
// when it overflows). Then a combination whose backtest cannot start fails the sweep with
// backtest; the first failure recorded wins (not necessarily the lowest combination's),
// combinations not yet started are skipped and no partial result is answered.
//
// JSON: SweepSpec {"base": strategy, "axes": [axis, ...]} and SweepResult {"axis_labels",
// "axis_values", "runs": [{"indices", "stats"}, ...]} are read with platform::json's
// from_value and written with to_text; records by member name or as arrays of their
// members ("struct SweepSpec with 2 elements"), unknown members ignored.
//
// Thread safety: run_sweep may be called from any thread, also from a pool worker (it then
// shares that worker's pool); it blocks until the sweep ends. It borrows its arguments for
// the call and never copies the chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/sim/backtest_config.h"
#include "engine/sim/backtest_stats.h"
#include "engine/sweep/combinations.h"
#include "engine/sweep/sweep_axis.h"
#include "engine/sweep/sweep_error.h"
#include "engine/types/strategy_spec.h"
#include "platform/json/record.h"

namespace engine::sweep {

struct SweepSpec {
  types::StrategySpec base;     // every combination starts from a copy of it
  std::vector<SweepAxis> axes;  // decide the numbering and the order of application
  friend bool operator==(const SweepSpec&, const SweepSpec&) = default;
};

struct SweepRun {
  std::vector<std::uint64_t> indices;  // per axis, the place of the value this run used
  sim::BacktestStats stats;
  friend bool operator==(const SweepRun&, const SweepRun&) = default;
};

struct SweepResult {
  std::vector<std::string> axis_labels;               // per axis, its caption
  std::vector<std::vector<std::string>> axis_values;  // per axis, its value texts
  std::vector<SweepRun> runs;                         // in combination order
  friend bool operator==(const SweepResult&, const SweepResult&) = default;
};

constexpr auto json_declaration(std::type_identity<SweepSpec>) {
  using namespace platform::json;
  return record<SweepSpec>("struct SweepSpec", required("base", &SweepSpec::base),
                           required("axes", &SweepSpec::axes));
}
constexpr auto json_declaration(std::type_identity<SweepRun>) {
  using namespace platform::json;
  return record<SweepRun>("struct SweepRun", required("indices", &SweepRun::indices),
                          required("stats", &SweepRun::stats));
}
constexpr auto json_declaration(std::type_identity<SweepResult>) {
  using namespace platform::json;
  return record<SweepResult>(
      "struct SweepResult", required("axis_labels", &SweepResult::axis_labels),
      required("axis_values", &SweepResult::axis_values), required("runs", &SweepResult::runs));
}

// Runs every combination of `spec` over `snapshots` with `config` (the base strategy's own
// `config` member is not read, as in run_backtest).
std::expected<SweepResult, SweepError> run_sweep(const SweepSpec& spec,
                                                 const sim::BacktestConfig& config,
                                                 std::span<const market::Snapshot> snapshots);

}  // namespace engine::sweep
