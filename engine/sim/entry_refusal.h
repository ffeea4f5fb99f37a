// Telling, before any strike is chosen, that an entry attempt will be refused for cash.
//
// Choosing a strike by delta solves an implied volatility for every quote of the leg's
// expiry and right, so on a full chain one entry attempt costs hundreds of solves. A
// strategy that has lost its cash makes such an attempt at every bar of its entry window
// and is refused each time. When the cash cannot cover the smallest margin that any
// choice of strikes could need, that refusal is known at the cost of one pass over the
// candidate quotes: the run counts it as the full attempt would, without choosing.
//
// refused_for_cash answers true only when the full attempt (choose_quotes, fill_position
// and the run's sizing and margin checks, backtest.h) would end in a refusal; false
// decides nothing, and the full attempt runs. So every result is the same, bit for bit.
//
// Pure functions of their arguments (the index's lazy parts aside, chain_index.h);
// callable from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "engine/sim/backtest_config.h"
#include "engine/sim/chain_index.h"
#include "engine/types/strategy_spec.h"

namespace engine::sim {

// A lower bound of the margin (engine/margin/margin.h) of every position that
// fill_position could fill with `contracts` from quotes of these expiries, whichever
// quotes of them its legs take: for each right with uncovered short contracts, the
// smallest requirement per option that any quote of that right in a short leg's expiry
// could have (sold at its fill), times the fewest uncovered contracts the first short leg
// walked can carry, times the multiplier; the larger of the two rights. 0 when no such
// bound holds (a multiplier that is not a positive number, a requirement that is not a
// number). REQUIRES: groups[i] is an expiry of `snapshot` for leg i, and every leg's
// quantity x contracts is from 1 to 4294967295.
double margin_floor(const types::StrategySpec& strategy, const BacktestConfig& config,
                    const market::Snapshot& snapshot, std::span<const ExpiryQuotes* const> groups,
                    std::uint32_t contracts);

// Whether the entry attempt at this bar is refused for cash whichever strikes its legs
// would take, given the run's realized `cash` and `margin_in_use`: every leg finds its
// expiry and a strike, the size is valid, the position would not be dropped by its exit
// DTE, and margin_floor shows that the margin exceeds the free cash (contracts sizing) or
// that not one contract fits the budget (percent of capital). `index` is the snapshot's
// index; `has_next` and `next_date` as for choose_quotes. The entry's gate and frequency
// are the caller's to check first.
bool refused_for_cash(const types::StrategySpec& strategy, const BacktestConfig& config,
                      const market::Snapshot& snapshot, const SnapshotIndex& index, bool has_next,
                      market::DayNumber next_date, double cash, double margin_in_use);

}  // namespace engine::sim
