/*
 * Runs a parameter sweep. It checks and counts the axes first, then runs every combination on the
 * pool with a copy of the base strategy that each axis has changed. It then attaches the axis
 * captions and value texts to the per-run statistics. All runs read one chain index built from the
 * snapshots, and the axis list fixes both the numbering and the order of application.
 */
#include "engine/sweep/sweep.h"

#include <utility>

#include "engine/sim/backtest.h"
#include "engine/sim/chain_index.h"
#include "platform/pool/pool.h"

namespace engine::sweep {
namespace {

// The number of combinations, or the first axis check that fails.
std::expected<std::uint64_t, SweepError> check_axes(const SweepSpec& spec) {
  // Starts at 1, so a spec with no axes gives one combination: the base strategy run alone.
  std::uint64_t product = 1;
  for (const SweepAxis& axis : spec.axes) {
    if (axis.size() == 0) return std::unexpected(EmptyAxis{axis.label(spec.base.legs)});
    // Within one axis, emptiness and leg range are checked before its size is multiplied in.
    if (const auto* leg = std::get_if<axis::LegStrike>(&axis);
        leg && leg->leg >= spec.base.legs.size()) {
      return std::unexpected(LegOutOfRange{leg->leg});
    }
    auto grown = multiply_combinations(product, axis.size());
    if (!grown) return std::unexpected(grown.error());
    product = *grown;
  }
  return product;
}

}  // namespace

std::expected<SweepResult, SweepError> run_sweep(const SweepSpec& spec,
                                                 const sim::BacktestConfig& config,
                                                 std::span<const market::Snapshot> snapshots) {
  const auto combinations = check_axes(spec);
  if (!combinations) return std::unexpected(combinations.error());

  // Built once and filled lazily by whichever run needs a snapshot first.
  const sim::ChainIndex chain(snapshots);
  std::vector<std::uint64_t> sizes;
  // The sizes are gathered once, outside the parallel runs, because decode_combination takes them
  // as plain numbers.
  for (const SweepAxis& axis : spec.axes) sizes.push_back(axis.size());
  auto runs = platform::pool::map_range(
      *combinations, [&](std::size_t k) -> std::expected<SweepRun, SweepError> {
        SweepRun run{decode_combination(k, sizes), {}};
        types::StrategySpec strategy = spec.base;
        for (std::size_t a = 0; a < spec.axes.size(); ++a) {
          if (!apply_axis(spec.axes[a], run.indices[a], strategy)) {
            // Only a leg-strike axis makes apply_axis answer false, so std::get here recovers the
            // leg it named.
            return std::unexpected(LegOutOfRange{std::get<axis::LegStrike>(spec.axes[a]).leg});
          }
        }
        auto stats = sim::run_backtest_stats(strategy, config, chain);
        if (!stats) return std::unexpected(Backtest{std::move(stats.error())});
        run.stats = *stats;
        return run;
      });
  if (!runs) return std::unexpected(std::move(runs.error()));

  SweepResult result;
  result.axis_labels.reserve(spec.axes.size());
  result.axis_values.reserve(spec.axes.size());
  for (const SweepAxis& axis : spec.axes) {
    result.axis_labels.push_back(axis.label(spec.base.legs));
    result.axis_values.push_back(axis.value_texts());
  }
  result.runs = std::move(*runs);
  return result;
}

}  // namespace engine::sweep
