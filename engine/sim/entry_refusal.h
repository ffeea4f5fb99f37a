// Telling, before the strikes are chosen or the position is filled, that an entry attempt will
// be refused for cash.
//
// Choosing a strike by delta solves an implied volatility for every quote of the leg's
// expiry and right, so on a full chain one entry attempt costs hundreds of solves. A
// strategy that has lost its cash makes such an attempt at every bar of its entry window
// and is refused each time. When the cash cannot cover the smallest margin that any
// choice of strikes could need, that refusal is known at the cost of one pass over the
// candidate quotes: the run counts it as the full attempt would, without choosing. A
// strategy that has lost its cash only just keeps it above the margin of far strikes, so the
// cash alone cannot tell; there the strikes that could be chosen are narrowed first to where
// the choice surely lies (refused_within_brackets), and last, once they are chosen, the
// position need not be filled (refused_with_quotes).
//
// Each answers true only when the full attempt (choose_quotes, fill_position and the run's
// sizing and margin checks, backtest.h) would end in a refusal; false decides nothing, and
// the full attempt runs. So every result is the same, bit for bit.
//
// Pure functions of their arguments (the index's lazy parts and the searches aside,
// chain_index.h, delta_search.h); callable from any thread with searches of its own.
#pragma once

#include <cstdint>
#include <span>

#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "engine/sim/backtest_config.h"
#include "engine/sim/chain_index.h"
#include "engine/sim/delta_search.h"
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

// The same bound for the position fill_position fills from these quotes (quotes[i] the quote
// of leg i) with `contracts`: margin_floor with each leg's candidates being its one quote.
// REQUIRES: as for margin_floor, and quotes.size() == strategy.legs.size().
double quotes_margin_floor(const types::StrategySpec& strategy, const BacktestConfig& config,
                           const market::Snapshot& snapshot, std::span<const std::uint32_t> quotes,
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

// refused_for_cash for a run that chooses strikes by delta through `searches` (one per leg):
// the candidates of each short delta leg narrowed to where its choice surely lies
// (DeltaSearch::bracket), when that is found, so that a refusal which depends on the strikes
// can be told without choosing them. Uses the searches (which changes no answer of theirs).
bool refused_within_brackets(const types::StrategySpec& strategy, const BacktestConfig& config,
                             const market::Snapshot& snapshot, const SnapshotIndex& index,
                             bool has_next, market::DayNumber next_date, double cash,
                             double margin_in_use, std::span<DeltaSearch> searches);

// Whether the entry attempt is refused for cash once its legs have chosen these quotes
// (choose_quotes): the size is valid, the position would not be dropped by its exit DTE, and
// quotes_margin_floor shows the refusal as refused_for_cash does, without filling the
// position. False decides nothing.
bool refused_with_quotes(const types::StrategySpec& strategy, const BacktestConfig& config,
                         const market::Snapshot& snapshot, std::span<const std::uint32_t> quotes,
                         double cash, double margin_in_use);

}  // namespace engine::sim
