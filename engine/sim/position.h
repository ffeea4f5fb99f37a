// The simulator's positions: opening one at a bar, marking it at later bars, and turning
// it into a trade once it closes.
//
// Prices: a fill pays a share `s` of the half spread, with s the configuration's slippage
// taken as 0 to 1 (not a number counts as 0). Buying fills at mid + half x s, selling at
// max(mid - half x s, 0), where half = max((ask - bid) / 2, 0), so a crossed quote fills
// at its mid. Opening buys the long legs and sells the short ones; closing does the
// reverse and pays the slippage again.
//
// Values are signed sums in leg order of leg_value (filled_leg.h), so a credit is negative.
//
// Nothing here reports an error: a position that cannot be opened, or a bar in which a live
// leg has no quote, is answered with nothing and the run decides. Pure functions of their
// arguments; callable from any thread on distinct positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "engine/sim/backtest_config.h"
#include "engine/sim/chain_index.h"
#include "engine/sim/delta_search.h"
#include "engine/sim/filled_leg.h"
#include "engine/sim/trade.h"
#include "engine/types/strategy_spec.h"

namespace engine::sim {

// A position's legs marked at one bar.
struct Mark {
  std::vector<double> prices;  // one per leg, dollars per option
  market::Timestamp time;      // the bar
  double value = 0;            // the position's value at those prices
};

// Where inside a minute a stop-loss or profit-target crossing between two bars was placed.
struct ExitMoment {
  market::Timestamp time;
  std::uint16_t second = 0;  // 0 to 59
};

// What closes a position.
struct Closing {
  std::vector<double> exit_prices;   // one per leg
  std::optional<ExitMoment> moment;  // only for an exit placed inside a bar
  double exit_value = 0;
  double exit_commissions = 0;
  ExitReason reason = ExitReason::EndOfData;
};

struct OpenPosition {
  std::vector<FilledLeg> legs;  // in the strategy's leg order
  // Per leg, where its quote was found in the last snapshot searched, so that marking costs
  // one comparison per leg while the producer keeps contracts in place. All 0 at opening.
  std::vector<std::size_t> quote_index;
  std::optional<Mark> last_mark;  // the last bar at which it was marked and stayed open
  market::Timestamp entry_time;
  double entry_value = 0;
  double entry_commissions = 0;
  double margin = 0;  // fixed at entry

  // The closed trade: exit time and second from the closing's moment when it has one,
  // otherwise `default_exit_time` and 0; commissions at entry plus at exit.
  Trade into_trade(market::Timestamp default_exit_time, Closing closing) &&;
};

// Whether the exit rule `at_dte` closes legs whose nearest expiry is `earliest` on day
// `today`: (earliest - today) <= at_dte, in 64 bits; never when the rule is off.
inline bool dte_exit_due(std::optional<std::uint32_t> at_dte, market::DayNumber earliest,
                         market::DayNumber today) {
  return at_dte &&
         static_cast<std::int64_t>(earliest) - today <= static_cast<std::int64_t>(*at_dte);
}

// exit value - entry value - commissions: one formula for every trade, recorded or not.
inline double trade_pnl(double entry_value, double exit_value, double commissions) {
  return exit_value - entry_value - commissions;
}

// The quote index, in `snapshot`, of each strategy leg's contract at this bar, or nothing
// when some leg finds no expiry within its tolerance (choose_expiries) or no strike. Per
// leg, among its expiry's quotes of the leg's right, in snapshot order, the one whose
// strike is nearest the selector's target (spot x (1 + value / 100) or the absolute
// value), or whose delta is nearest the target delta by absolute value (quotes without an
// implied volatility skipped; no position when the expiry's 16:00 has passed). The earlier
// quote wins ties; a distance that is not a number loses to every number. `index` must be
// the index of `snapshot`. `searches` is empty, or holds one search per leg that a delta leg
// chooses through (delta_search.h): the same quotes, with fewer volatilities solved.
std::optional<std::vector<std::uint32_t>> choose_quotes(const types::StrategySpec& strategy,
                                                        Settlement settlement,
                                                        const market::Snapshot& snapshot,
                                                        const SnapshotIndex& index, bool has_next,
                                                        market::DayNumber next_date,
                                                        std::span<DeltaSearch> searches = {});

// The expiry of each strategy leg at this bar, into `groups` (one per leg), or false when
// some leg finds none. Per leg: among the expiries whose legs still trade at this bar
// (leg_alive under `settlement`, with `has_next` and `next_date` as for closing_prices), the
// one nearest today + its DTE (the leg's own or the entry's), within max(DTE / 4, 3) days,
// the first one met winning ties; so a position never opens in contracts that the same
// bar settles.
bool choose_expiries(const types::StrategySpec& strategy, Settlement settlement,
                     const market::Snapshot& snapshot, const SnapshotIndex& index, bool has_next,
                     market::DayNumber next_date, std::vector<const ExpiryQuotes*>& groups);

// Whether choose_quotes finds a strike for `leg` in `group`: some quote of its right, and
// for a delta selector, time left to 16:00 of the expiry day and some quote with an implied
// volatility (ExpiryQuotes::any_delta).
bool has_strike(const types::LegSpec& leg, const ExpiryQuotes& group);

// The price per option at which a leg of `side` opens at `quote`, with the slippage
// described above: what fill_position pays.
double entry_price(const market::Quote& quote, types::Side side, double slippage);

// A position of `contracts` at the chosen quotes (one per strategy leg, from
// choose_quotes): fills, entry value, entry commissions (contracts bought or sold times the
// commission) and margin (engine/margin/margin.h, against the snapshot's spot). Nothing
// when a leg's quantity times `contracts` is 0 or exceeds 4294967295.
std::optional<OpenPosition> fill_position(const types::StrategySpec& strategy,
                                          const BacktestConfig& config,
                                          const market::Snapshot& snapshot,
                                          std::span<const std::uint32_t> quotes,
                                          std::uint32_t contracts);

// choose_quotes under the configuration's settlement, then fill_position.
std::optional<OpenPosition> open_position(const types::StrategySpec& strategy,
                                          const BacktestConfig& config,
                                          const market::Snapshot& snapshot,
                                          const SnapshotIndex& index, bool has_next,
                                          market::DayNumber next_date, std::uint32_t contracts);

// Whether a leg expiring on `expiry` still trades at the bar `now`. AM: until its expiry
// day begins. PM: through its expiry day up to that day's last bar before 16:00, that is
// also on the expiry day when another bar of the same day follows and the minute is
// before 960. The one rule of settling: marking values a leg that is not alive at its
// intrinsic value, and opening takes no expiry whose legs would not be alive.
bool leg_alive(market::DayNumber expiry, Settlement settlement, market::Timestamp now,
               bool has_next, market::DayNumber next_date);

// Marks `legs` at `snapshot` into `marks` (resized to one price per leg) and answers the
// number of contracts that closing them would trade, or nothing when a live leg has no
// quote in the snapshot. A live leg is marked at its closing fill; its quote is the one at
// quote_index when that still has the leg's expiry, right and strike (within 1e-6), else
// the first such quote of the snapshot, whose index is then stored. An expired leg is
// worth its intrinsic value against `previous_day_spot` (the last spot of the latest
// earlier date) when it expired before today, else against the snapshot's spot, and adds
// no contracts. `has_next` and `next_date` tell whether, and on which date, another
// snapshot follows. REQUIRES: quote_index.size() == legs.size().
std::optional<std::uint64_t> closing_prices(
    std::span<const FilledLeg> legs, std::span<std::size_t> quote_index, Settlement settlement,
    double slippage, double previous_day_spot, const market::Snapshot& snapshot, bool has_next,
    market::DayNumber next_date, std::vector<double>& marks);

// Starts loading the quotes of `snapshot` that closing_prices will look at first for legs
// with these quote indices, so that marking positions bar after bar does not wait on
// memory for every leg (a large chain's bars lie megabytes apart). Only a hint: it changes
// nothing and reads nothing.
void prefetch_quotes(std::span<const std::size_t> quote_index, const market::Snapshot& snapshot);

// The position's value at per-leg `prices`.
double position_value(std::span<const FilledLeg> legs, std::span<const double> prices,
                      double multiplier);

}  // namespace engine::sim
