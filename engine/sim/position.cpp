/*
 * Opens, marks and closes simulated positions. Opening goes through choose_quotes, which picks an
 * expiry group per leg with choose_expiries and then a strike per leg with choose_strike,
 * optionally through a per-leg delta search. fill_position then prices each leg with the slippage
 * rule, sums the signed leg values, and adds commissions and margin. Marking goes through
 * closing_prices, which reuses per-leg quote indices kept in the position between bars and values
 * settled legs at intrinsic; into_trade folds a Closing into a Trade.
 */
#include "engine/sim/position.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "engine/margin/margin.h"
#include "engine/sim/nearest.h"

namespace engine::sim {
namespace {

using market::DayNumber;
using market::Quote;
using market::Snapshot;
using types::Side;

// A slippage that is not a number counts as 0, and any other value is held to 0..1, so 0.5 pays
// half the half spread and 3 pays all of it.
double clamped_slippage(double slippage) {
  return std::isnan(slippage) ? 0.0 : std::clamp(slippage, 0.0, 1.0);
}

// The price of buying and of selling one option at `quote`, paying `s` of the half spread.
double buy_price(const Quote& quote, double s) {
  const double mid = (quote.bid + quote.ask) / 2;
  // Example: bid 1.00 and ask 1.20 give mid 1.10 and half 0.10, so s 0.5 buys at 1.15 and sells at
  // 1.05. A crossed quote has its half clamped to 0 and fills at mid.
  const double half = std::fmax((quote.ask - quote.bid) / 2, 0.0);
  return mid + half * s;
}
double sell_price(const Quote& quote, double s) {
  const double mid = (quote.bid + quote.ask) / 2;
  const double half = std::fmax((quote.ask - quote.bid) / 2, 0.0);
  // A sale never fills below zero, even when the mid is near zero and the spread is wide.
  return std::fmax(mid - half * s, 0.0);
}

// The expiry group nearest today + dte, within the tolerance, among the expiries whose legs
// are alive at this bar.
const ExpiryQuotes* choose_expiry(const SnapshotIndex& index, Settlement settlement,
                                  market::Timestamp now, bool has_next, DayNumber next_date,
                                  std::uint32_t dte) {
  // The target and the distances are taken in signed 64 bits, so an expiry before the target still
  // gives a positive distance.
  const std::int64_t target = static_cast<std::int64_t>(now.date) + dte;
  // A quarter of the DTE with a floor of 3 days, by integer division: dte 0 allows 3, dte 20
  // allows 5, dte 45 allows 11.
  const std::int64_t tolerance = std::max<std::uint32_t>(dte / 4, 3);
  const std::span<const DayNumber> days = index.expiry_days();
  std::optional<std::size_t> best;
  std::int64_t best_distance = 0;
  for (std::size_t k = 0; k < days.size(); ++k) {
    if (!leg_alive(days[k], settlement, now, has_next, next_date)) continue;
    const std::int64_t distance = std::abs(static_cast<std::int64_t>(days[k]) - target);
    // Strict less-than keeps the first expiry met at a given distance, so a tie goes to the
    // earlier entry of expiry_days.
    if (!best || distance < best_distance) {
      best = k;
      best_distance = distance;
    }
  }
  // The nearest alive expiry is chosen first and only then tested against the tolerance; a farther
  // expiry is never taken in its place.
  if (!best || best_distance > tolerance) return nullptr;
  return &index.expiries()[*best];
}

std::optional<std::uint32_t> choose_strike(const types::LegSpec& leg, const Snapshot& snapshot,
                                           const ExpiryQuotes& group, DeltaSearch* search) {
  const std::span<const std::uint32_t> candidates = group.quotes(leg.option_type);
  Nearest<> nearest;
  if (const auto* delta = std::get_if<types::strike::Delta>(&leg.strike)) {
    // Delta selection needs time left to expiry; when years is zero, negative or not a number, no
    // strike is chosen.
    if (!(group.years() > 0)) return std::nullopt;
    if (search) {
      // The same answer for every run that asks: kept for the others at this bar.
      const DeltaChoice choice = group.nearest_kept(leg.option_type, delta->value, [&] {
        return search->nearest(leg.option_type, delta->value, group);
      });
      // A sure kept choice is final, with an empty position meaning no strike; otherwise the full
      // scan below decides.
      if (choice.sure) {
        if (!choice.position) return std::nullopt;
        return candidates[*choice.position];
      }
    }
    // Distance is ||delta| - |target||, so a put delta of -0.30 matches a target of 0.30 or -0.30
    // at distance 0; quotes without a delta are skipped.
    const double target = std::fabs(delta->value);
    const std::span<const std::optional<double>> deltas = group.deltas(leg.option_type);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (deltas[i]) nearest.offer(candidates[i], std::fabs(std::fabs(*deltas[i]) - target));
    }
    return nearest.best();
  }
  const auto* offset = std::get_if<types::strike::OffsetPct>(&leg.strike);
  // Offset example: value 5 and spot 4000 give (0.05 + 1) x 4000 = 4200. Otherwise the selector is
  // read as Absolute, and std::get throws if it holds some other kind.
  const double target = offset ? (offset->value / 100 + 1) * snapshot.spot
                               : std::get<types::strike::Absolute>(leg.strike).value;
  for (std::uint32_t quote : candidates) {
    nearest.offer(quote, std::fabs(snapshot.quotes[quote].strike - target));
  }
  return nearest.best();
}

bool same_contract(const Quote& quote, const FilledLeg& leg) {
  // Match on expiry, right and a strike within 1e-6, so a stored quote index is reused only while
  // it names the same contract.
  return quote.expiry == leg.expiry && quote.right == leg.right &&
         std::fabs(quote.strike - leg.strike) < 1e-6;
}

}  // namespace

Trade OpenPosition::into_trade(market::Timestamp default_exit_time, Closing closing) && {
  Trade trade;
  trade.entry_time = entry_time;
  // Without a placed moment, the exit lands on the default time at second 0.
  trade.exit_time = closing.moment ? closing.moment->time : default_exit_time;
  trade.exit_second = closing.moment ? closing.moment->second : 0;
  trade.reason = closing.reason;
  trade.entry_value = entry_value;
  trade.exit_value = closing.exit_value;
  trade.commissions = entry_commissions + closing.exit_commissions;
  trade.pnl = trade_pnl(entry_value, closing.exit_value, trade.commissions);
  trade.margin = margin;
  // The recorded legs run to the shorter of the legs and the exit prices.
  const std::size_t n = std::min(legs.size(), closing.exit_prices.size());
  trade.legs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const FilledLeg& leg = legs[i];
    trade.legs.push_back({leg.right, leg.side, leg.quantity, leg.strike, leg.expiry,
                          leg.entry_price, closing.exit_prices[i]});
  }
  return trade;
}

std::optional<std::vector<std::uint32_t>> choose_quotes(const types::StrategySpec& strategy,
                                                        Settlement settlement,
                                                        const Snapshot& snapshot,
                                                        const SnapshotIndex& index, bool has_next,
                                                        DayNumber next_date,
                                                        std::span<DeltaSearch> searches) {
  // One search per leg, matched by index, or none at all.
  assert(searches.empty() || searches.size() == strategy.legs.size());
  std::vector<const ExpiryQuotes*> groups;
  // Every leg's expiry is chosen before any strike, so one leg without an expiry stops the whole
  // choice early.
  if (!choose_expiries(strategy, settlement, snapshot, index, has_next, next_date, groups)) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> chosen;
  chosen.reserve(strategy.legs.size());
  for (std::size_t i = 0; i < strategy.legs.size(); ++i) {
    const std::optional<std::uint32_t> quote = choose_strike(
        strategy.legs[i], snapshot, *groups[i], searches.empty() ? nullptr : &searches[i]);
    // One leg without a strike leaves the whole position unopened.
    if (!quote) return std::nullopt;
    chosen.push_back(*quote);
  }
  return chosen;
}

bool choose_expiries(const types::StrategySpec& strategy, Settlement settlement,
                     const Snapshot& snapshot, const SnapshotIndex& index, bool has_next,
                     DayNumber next_date, std::vector<const ExpiryQuotes*>& groups) {
  groups.clear();
  for (const types::LegSpec& leg : strategy.legs) {
    // A leg's own DTE overrides the entry's.
    const std::uint32_t dte = leg.dte_override.value_or(strategy.entry.dte);
    const ExpiryQuotes* group =
        choose_expiry(index, settlement, snapshot.time, has_next, next_date, dte);
    if (!group) return false;
    groups.push_back(group);
  }
  return true;
}

bool has_strike(const types::LegSpec& leg, const ExpiryQuotes& group) {
  if (group.quotes(leg.option_type).empty()) return false;
  if (!std::holds_alternative<types::strike::Delta>(leg.strike)) return true;
  return group.years() > 0 && group.any_delta(leg.option_type);
}

double entry_price(const Quote& quote, Side side, double slippage) {
  const double s = clamped_slippage(slippage);
  return side == Side::Long ? buy_price(quote, s) : sell_price(quote, s);
}

std::optional<OpenPosition> fill_position(const types::StrategySpec& strategy,
                                          const BacktestConfig& config, const Snapshot& snapshot,
                                          std::span<const std::uint32_t> quotes,
                                          std::uint32_t contracts) {
  assert(quotes.size() == strategy.legs.size());
  OpenPosition position;
  position.legs.reserve(quotes.size());
  std::uint64_t traded = 0;
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    const types::LegSpec& spec = strategy.legs[i];
    const Quote& quote = snapshot.quotes[quotes[i]];
    // The product is taken in 64 bits: a leg quantity of 3 at 2 contracts gives 6. A product of 0,
    // or one above the 32-bit maximum, refuses the fill rather than wrapping.
    const std::uint64_t quantity = std::uint64_t{spec.quantity} * contracts;
    if (quantity == 0 || quantity > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    traded += quantity;
    position.legs.push_back({quote.strike, entry_price(quote, spec.side, config.slippage),
                             static_cast<std::uint32_t>(quantity), quote.expiry, spec.option_type,
                             spec.side});
  }
  const double multiplier = config.contract_multiplier;
  for (const FilledLeg& leg : position.legs) {
    position.entry_value += leg_value(leg, multiplier, leg.entry_price);
  }
  // Commissions count every contract of every leg: legs of 6 and 2 at 0.65 cost 8 x 0.65 = 5.20.
  position.entry_commissions = static_cast<double>(traded) * config.commission_per_contract;
  // Margin comes after entry_value because it takes the summed entry value as input.
  position.margin = margin::position_margin(position.legs, position.entry_value,
                                            config.margin_model, snapshot.spot, multiplier);
  // All indices start at 0, so the first mark finds each leg through a scan from the start unless
  // quote 0 already matches.
  position.quote_index.assign(position.legs.size(), 0);
  position.entry_time = snapshot.time;
  return position;
}

std::optional<OpenPosition> open_position(const types::StrategySpec& strategy,
                                          const BacktestConfig& config, const Snapshot& snapshot,
                                          const SnapshotIndex& index, bool has_next,
                                          DayNumber next_date, std::uint32_t contracts) {
  const std::optional<std::vector<std::uint32_t>> quotes =
      choose_quotes(strategy, config.settlement, snapshot, index, has_next, next_date);
  if (!quotes) return std::nullopt;
  return fill_position(strategy, config, snapshot, *quotes, contracts);
}

bool leg_alive(DayNumber expiry, Settlement settlement, market::Timestamp now, bool has_next,
               DayNumber next_date) {
  // Before its expiry date a leg is alive. After that date it is not, and an AM-settled leg is
  // already dead on its expiry date.
  if (now.date < expiry) return true;
  if (settlement == Settlement::Am || now.date != expiry) return false;
  // PM on the expiry date: alive only when another snapshot of that same date follows and the
  // minute is before 960 (16:00), so the day's last bar settles the leg.
  return has_next && next_date == expiry && now.minute_et < 960;
}

std::optional<std::uint64_t> closing_prices(std::span<const FilledLeg> legs,
                                            std::span<std::size_t> quote_index,
                                            Settlement settlement, double slippage,
                                            double previous_day_spot, const Snapshot& snapshot,
                                            bool has_next, DayNumber next_date,
                                            std::vector<double>& marks) {
  assert(quote_index.size() == legs.size());
  const double s = clamped_slippage(slippage);
  const DayNumber today = snapshot.time.date;
  marks.resize(legs.size());
  std::uint64_t contracts = 0;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const FilledLeg& leg = legs[i];
    if (!leg_alive(leg.expiry, settlement, snapshot.time, has_next, next_date)) {
      // A leg that expired on an earlier date settles against the previous day's spot; one
      // expiring today settles against this bar's spot.
      const double underlying = leg.expiry < today ? previous_day_spot : snapshot.spot;
      marks[i] = intrinsic(leg.right, underlying, leg.strike);
      continue;
    }
    const std::vector<Quote>& quotes = snapshot.quotes;
    std::size_t at = quote_index[i];
    // Fast path when the stored index still names the contract. Otherwise a linear scan from the
    // first quote runs, and the found index is stored for the next bar.
    if (at >= quotes.size() || !same_contract(quotes[at], leg)) {
      at = 0;
      while (at < quotes.size() && !same_contract(quotes[at], leg)) ++at;
      if (at == quotes.size()) return std::nullopt;
      quote_index[i] = at;
    }
    // Closing reverses the side: a long leg is sold and a short one bought, paying slippage again.
    marks[i] = leg.side == Side::Long ? sell_price(quotes[at], s) : buy_price(quotes[at], s);
    // Only live legs add to the closing contracts; settled legs trade nothing.
    contracts += leg.quantity;
  }
  return contracts;
}

void prefetch_quotes(std::span<const std::size_t> quote_index, const Snapshot& snapshot) {
  for (const std::size_t at : quote_index) {
    // Out-of-range indices are skipped, so the hint never points past the quotes.
    if (at < snapshot.quotes.size()) __builtin_prefetch(&snapshot.quotes[at]);
  }
}

double position_value(std::span<const FilledLeg> legs, std::span<const double> prices,
                      double multiplier) {
  assert(prices.size() == legs.size());
  double value = 0;
  // Summed in leg order, the same order that built entry_value.
  for (std::size_t i = 0; i < legs.size(); ++i) value += leg_value(legs[i], multiplier, prices[i]);
  return value;
}

}  // namespace engine::sim
