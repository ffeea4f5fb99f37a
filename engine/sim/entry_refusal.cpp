#include "engine/sim/entry_refusal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "engine/margin/margin.h"
#include "engine/sim/position.h"

namespace engine::sim {
namespace {

using types::OptionType;
using types::Side;

}  // namespace

// Why the floor is below the margin of every position fill_position can fill here, in
// IEEE double arithmetic (round to nearest, so every rounding is monotone):
//
// 1. A short leg of right X takes some quote of its expiry and right, sold at a fill p
//    that is never below 0 and never not a number (position.h). Under a percentage rule
//    its requirement per option is q = p + c, c = rule_charge of the quote's strike K.
//    With the spot and every candidate's strike finite, no step of rule_charge meets a
//    value that is not a number, and each is monotone in K: for a put S - K falls, the
//    base rate x S - max(S - K, 0) rises and 0.10 x K rises, so c rises with K; for a call
//    the base falls with K and 0.10 x S stays, so c falls. So c is at least its value at
//    the lowest put strike or the highest call strike, `least`, which is finite; p + c
//    >= c is then a number and its rounding q >= c >= least. Under the cash model q is
//    uncovered_requirement itself, the very value `least` is the least of. Either way
//    q >= least, and q is a number.
// 2. margin.cpp adds, for each short leg of X walked while contracts are uncovered, the
//    term (q x n) x M, n its uncovered contracts, to a sum that starts at 0. The first leg
//    walked has n = min(U, its quantity) >= min(U, the smallest short quantity) = `first`
//    (U = the uncovered contracts, shorts less longs), and rounding is monotone in each
//    factor for n, M >= 0, so its term is at least (least x first) x M. With least >= 0
//    every q is >= 0, every term >= 0, and each rounded partial sum is at least the one
//    before: the requirement of X is at least that first term, so at least floor(X).
// 3. Premiums are >= 0 (p x n x M), and no requirement is a value that is not a number
//    (every q of a right with uncovered contracts is one, by 1; a right without any
//    requires exactly 0). So the larger requirement plus the other side's premium is at
//    least max(requirement(call), requirement(put)); fmax with the losses at expiry keeps
//    it or more, and the final fmax with 0 too. When both requirements are 0, both floors
//    are <= 0 <= the margin.
// Hence margin >= max(floor(call), floor(put)) for every choice of the legs' quotes.
//
// For given quotes (quotes_margin_floor) the same holds with each leg's candidates being its
// one quote: `least` is then the least of the very requirements per option that margin.cpp
// computes for the short legs of X (the same function of the same strike and fill), and 1 to
// 3 follow as they stand. Likewise for a leg whose quote is known to lie in a bracket
// (refused_within_brackets): its candidates are the bracket's quotes.
namespace {

// The floor from `least(i)`, a lower bound of the requirement per option of every quote that
// short leg i (of the right walked) could take, or not a number when there is none.
template <class Least>
double floor_of(const types::StrategySpec& strategy, const BacktestConfig& config,
                std::uint32_t contracts, Least least_of) {
  const double multiplier = config.contract_multiplier;
  if (!(multiplier > 0 && std::isfinite(multiplier))) return 0;
  double floor = 0;
  for (const OptionType right : {OptionType::Call, OptionType::Put}) {
    std::uint64_t shorts = 0;
    std::uint64_t longs = 0;
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    for (const types::LegSpec& leg : strategy.legs) {
      if (leg.option_type != right) continue;
      const std::uint64_t quantity = std::uint64_t{leg.quantity} * contracts;
      if (leg.side == Side::Short) {
        shorts += quantity;
        smallest = std::min(smallest, quantity);
      } else {
        longs += quantity;
      }
    }
    if (shorts <= longs) continue;
    const std::uint64_t first = std::min(shorts - longs, smallest);

    // The least that any quote's requirement per option is at least (1 above).
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < strategy.legs.size(); ++i) {
      const types::LegSpec& leg = strategy.legs[i];
      if (leg.option_type != right || leg.side != Side::Short) continue;
      const double bound = least_of(i);
      if (std::isnan(bound)) return 0;
      least = std::fmin(least, bound);
    }
    if (!std::isfinite(least)) return 0;
    if (least >= 0) floor = std::fmax(floor, least * static_cast<double>(first) * multiplier);
  }
  return floor;
}

constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();

// Why a true answer is the full attempt's refusal, once every leg has found its expiry (the
// earliest of them `earliest`) and a strike. The full attempt (backtest.cpp) sizes, then
// fills; it ends without a refusal only when a size is invalid or (contracts) the position
// would close at once by its exit DTE, and both are checked here. Then, with M the margin of
// the position it would fill (M >= floor(n) for n contracts) and F = cash - margin in use:
// - contracts: refused when M > F; M >= floor > F.
// - percent of capital, with A = min(budget, F) and M the margin of one contract: refused
//   when !(M > 0) or floor(A / M) < 1, that is !(A / M >= 1). A < 0 gives A / M < 0 (or
//   not a number) for any M. With floor > 0, M >= floor > 0 and division is monotone, so
//   A / M <= A / floor for A >= 0: !(A / floor >= 1) gives A / M < 1; an A that is not a
//   number gives no quotient >= 1 either.
template <class Floor>
bool refused_by_floor(const types::StrategySpec& strategy, market::DayNumber earliest,
                      market::DayNumber today, double cash, double margin_in_use, Floor floor) {
  const auto* fixed = std::get_if<types::sizing::Contracts>(&strategy.sizing);
  const std::uint32_t contracts = fixed ? fixed->count : 1;
  for (const types::LegSpec& leg : strategy.legs) {
    const std::uint64_t quantity = std::uint64_t{leg.quantity} * contracts;
    if (quantity == 0 || quantity > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  const double free = cash - margin_in_use;
  if (fixed) {
    if (dte_exit_due(strategy.exit.at_dte, earliest, today)) return false;
    return floor(contracts) > free;
  }
  const double percent = std::get<types::sizing::PercentOfCapital>(strategy.sizing).percent;
  const double affordable = std::fmin(percent * cash / 100, free);
  if (affordable < 0) return true;
  const double least = floor(1);
  return least > 0 && !(affordable / least >= 1);
}

// The least of 1 above over the quotes of `right` in `group` that a short leg could take:
// all of them, or those of `bracket` (positions in quotes(right), whose strikes ascend, so
// that its lowest strike is at its first position and its highest at its last).
double least_requirement(OptionType right, const ExpiryQuotes& group,
                         const market::Snapshot& snapshot, const BacktestConfig& config,
                         std::optional<DeltaSearch::Bracket> bracket) {
  std::span<const std::uint32_t> quotes = group.quotes(right);
  if (bracket) quotes = quotes.subspan(bracket->first, bracket->last - bracket->first + 1);
  if (const std::optional<double> rate = margin::rule_rate(config.margin_model)) {
    const ExpiryQuotes::Strikes strikes = group.strikes(right);
    if (!strikes.finite || !std::isfinite(snapshot.spot)) return kNoBound;
    const bool put = right == OptionType::Put;
    const double extreme = bracket ? bracket->outer_strike : put ? strikes.lowest : strikes.highest;
    return margin::rule_charge(right, extreme, *rate, snapshot.spot);
  }
  double least = std::numeric_limits<double>::infinity();
  for (const std::uint32_t at : quotes) {
    const market::Quote& quote = snapshot.quotes[at];
    least =
        std::fmin(least, margin::uncovered_requirement(
                             right, quote.strike, entry_price(quote, Side::Short, config.slippage),
                             config.margin_model, snapshot.spot));
  }
  return least;
}

}  // namespace

double margin_floor(const types::StrategySpec& strategy, const BacktestConfig& config,
                    const market::Snapshot& snapshot, std::span<const ExpiryQuotes* const> groups,
                    std::uint32_t contracts) {
  return floor_of(strategy, config, contracts, [&](std::size_t i) {
    return least_requirement(strategy.legs[i].option_type, *groups[i], snapshot, config,
                             std::nullopt);
  });
}

double quotes_margin_floor(const types::StrategySpec& strategy, const BacktestConfig& config,
                           const market::Snapshot& snapshot, std::span<const std::uint32_t> quotes,
                           std::uint32_t contracts) {
  return floor_of(strategy, config, contracts, [&](std::size_t i) {
    const market::Quote& quote = snapshot.quotes[quotes[i]];
    return margin::uncovered_requirement(strategy.legs[i].option_type, quote.strike,
                                         entry_price(quote, Side::Short, config.slippage),
                                         config.margin_model, snapshot.spot);
  });
}

// A true answer is the full attempt's refusal: the full attempt chooses the quotes first,
// and ends without a refusal when a leg finds no expiry or no strike, which depends on the
// expiries alone and is checked here; then refused_by_floor with margin_floor.
bool refused_for_cash(const types::StrategySpec& strategy, const BacktestConfig& config,
                      const market::Snapshot& snapshot, const SnapshotIndex& index, bool has_next,
                      market::DayNumber next_date, double cash, double margin_in_use) {
  std::vector<const ExpiryQuotes*> groups;
  if (!choose_expiries(strategy, config.settlement, snapshot, index, has_next, next_date, groups)) {
    return false;
  }
  market::DayNumber earliest = std::numeric_limits<market::DayNumber>::max();
  for (const ExpiryQuotes* group : groups) earliest = std::min(earliest, group->expiry());
  bool refused = refused_by_floor(
      strategy, earliest, snapshot.time.date, cash, margin_in_use, [&](std::uint32_t contracts) {
        return margin_floor(strategy, config, snapshot, groups, contracts);
      });
  // Last, as the dearest test (it may solve volatilities): every leg takes a strike.
  for (std::size_t i = 0; refused && i < strategy.legs.size(); ++i) {
    refused = has_strike(strategy.legs[i], *groups[i]);
  }
  return refused;
}

// Every leg has its quote, so refused_by_floor with quotes_margin_floor; each leg's expiry is
// its quote's.
bool refused_with_quotes(const types::StrategySpec& strategy, const BacktestConfig& config,
                         const market::Snapshot& snapshot, std::span<const std::uint32_t> quotes,
                         double cash, double margin_in_use) {
  market::DayNumber earliest = std::numeric_limits<market::DayNumber>::max();
  for (const std::uint32_t at : quotes) earliest = std::min(earliest, snapshot.quotes[at].expiry);
  return refused_by_floor(
      strategy, earliest, snapshot.time.date, cash, margin_in_use, [&](std::uint32_t contracts) {
        return quotes_margin_floor(strategy, config, snapshot, quotes, contracts);
      });
}

// As refused_for_cash, with the candidates of a short leg that found a bracket being the
// bracket's quotes (its choice lies there, and some quote there has an implied volatility, so
// the leg takes a strike); the other legs as there.
bool refused_within_brackets(const types::StrategySpec& strategy, const BacktestConfig& config,
                             const market::Snapshot& snapshot, const SnapshotIndex& index,
                             bool has_next, market::DayNumber next_date, double cash,
                             double margin_in_use, std::span<DeltaSearch> searches) {
  std::vector<const ExpiryQuotes*> groups;
  if (!choose_expiries(strategy, config.settlement, snapshot, index, has_next, next_date, groups)) {
    return false;
  }
  std::vector<std::optional<DeltaSearch::Bracket>> brackets(strategy.legs.size());
  bool any = false;
  for (std::size_t i = 0; i < strategy.legs.size(); ++i) {
    const types::LegSpec& leg = strategy.legs[i];
    const auto* delta = std::get_if<types::strike::Delta>(&leg.strike);
    if (leg.side != Side::Short || !delta || !(groups[i]->years() > 0)) continue;
    // Runs that share the index share the brackets (any one found holds for all).
    brackets[i] = groups[i]->bracket_kept(leg.option_type, delta->value, [&] {
      return searches[i].bracket(leg.option_type, delta->value, *groups[i]);
    });
    any = any || brackets[i].has_value();
  }
  if (!any) return false;
  market::DayNumber earliest = std::numeric_limits<market::DayNumber>::max();
  for (const ExpiryQuotes* group : groups) earliest = std::min(earliest, group->expiry());
  bool refused = refused_by_floor(
      strategy, earliest, snapshot.time.date, cash, margin_in_use, [&](std::uint32_t contracts) {
        return floor_of(strategy, config, contracts, [&](std::size_t i) {
          return least_requirement(strategy.legs[i].option_type, *groups[i], snapshot, config,
                                   brackets[i]);
        });
      });
  for (std::size_t i = 0; refused && i < strategy.legs.size(); ++i) {
    refused = brackets[i] || has_strike(strategy.legs[i], *groups[i]);
  }
  return refused;
}

}  // namespace engine::sim
