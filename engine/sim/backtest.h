// One backtest: a strategy simulated bar by bar over a chain.
//
// The run walks the snapshots in time order. At every bar it marks each open position
// (in opening order) and closes it by the first exit rule that applies: expiry, stop
// loss, profit target, days to expiry, days in trade, time of day. Stop-loss and
// profit-target exits between two marks of the same day are placed at the second where
// the value, moving in a straight line from the last mark, crosses the threshold. Then at
// most one new position opens, by the entry rule, its frequency and the sizing; an entry
// that cannot get the margin it needs is refused, and each run of consecutive refused bars
// counts once in `skipped_entries`. Every bar adds one equity point. Positions still open
// after the last bar close with reason end_of_data, and the last equity point becomes the
// final cash.
//
// The account, cost, margin and settlement settings come from `config`; the strategy's
// own `config` member is not read, so a caller can run a strategy under another
// configuration (the run on loaded history sets the settlement from the chain).
//
// A leg whose quantity is 0 is not an error: no position of that strategy can ever be
// opened, so the run ends without trades.
//
// Errors, tested in this order before anything runs: no_legs, zero_size (0 contracts, or
// a percentage of capital not above 0), zero_max_concurrent, bad_time for the entry time,
// then for the exit time (parse_minute.h), and no_data for an empty chain.
//
// Thread safety: a run keeps no state beyond the call and never changes its inputs, so
// any number of runs may share one chain, and one ChainIndex, at once.
#pragma once

#include <expected>
#include <span>

#include "engine/market/snapshot.h"
#include "engine/sim/backtest_config.h"
#include "engine/sim/backtest_error.h"
#include "engine/sim/backtest_result.h"
#include "engine/sim/backtest_stats.h"
#include "engine/sim/chain_index.h"
#include "engine/types/strategy_spec.h"

namespace engine::sim {

// Runs `strategy` over `snapshots` (borrowed for the call, never copied).
std::expected<BacktestResult, BacktestError> run_backtest(
    const types::StrategySpec& strategy, const BacktestConfig& config,
    std::span<const market::Snapshot> snapshots);

// How a run makes its entry attempts. The defaults are what every caller wants; a test
// turns the shortcut off to compare it with the full attempts it stands for.
struct RunOptions {
  // An entry that the cash cannot pay for whichever strikes it takes is refused before any
  // strike is chosen, and one that it cannot pay for at the strikes chosen before the
  // position is filled (entry_refusal.h).
  bool refusal_shortcut = true;
  // While its entries are being refused, a run chooses strikes by delta with a search that
  // solves only the candidates that could be nearest (delta_search.h), carrying what it
  // learns from bar to bar, and (with the shortcut above) first tries to show the refusal from
  // where its strikes surely lie, without choosing them; otherwise, and for every other
  // attempt, every candidate is solved.
  bool delta_search = true;
};

// The same over a chain whose index is shared with other runs (a parameter sweep builds
// one ChainIndex for its chain and passes it to every combination). Bit for bit the result
// of the overload above, with any options.
std::expected<BacktestResult, BacktestError> run_backtest(const types::StrategySpec& strategy,
                                                          const BacktestConfig& config,
                                                          const ChainIndex& chain,
                                                          RunOptions options = {});

// Only the statistics, without building the trades and the equity curve: what a sweep
// keeps of each combination. Bit for bit the `stats` of run_backtest.
std::expected<BacktestStats, BacktestError> run_backtest_stats(const types::StrategySpec& strategy,
                                                               const BacktestConfig& config,
                                                               const ChainIndex& chain);

}  // namespace engine::sim
