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
double margin_floor(const types::StrategySpec& strategy, const BacktestConfig& config,
                    const market::Snapshot& snapshot, std::span<const ExpiryQuotes* const> groups,
                    std::uint32_t contracts) {
  const double multiplier = config.contract_multiplier;
  if (!(multiplier > 0 && std::isfinite(multiplier))) return 0;
  const std::optional<double> rate = margin::rule_rate(config.margin_model);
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
      const ExpiryQuotes& group = *groups[i];
      if (rate) {
        const ExpiryQuotes::Strikes strikes = group.strikes(right);
        if (!strikes.finite || !std::isfinite(snapshot.spot)) return 0;
        const double extreme = right == OptionType::Put ? strikes.lowest : strikes.highest;
        least = std::fmin(least, margin::rule_charge(right, extreme, *rate, snapshot.spot));
        continue;
      }
      for (const std::uint32_t at : group.quotes(right)) {
        const market::Quote& quote = snapshot.quotes[at];
        least = std::fmin(
            least, margin::uncovered_requirement(right, quote.strike,
                                                 entry_price(quote, Side::Short, config.slippage),
                                                 config.margin_model, snapshot.spot));
      }
    }
    if (!std::isfinite(least)) return 0;
    if (least >= 0) floor = std::fmax(floor, least * static_cast<double>(first) * multiplier);
  }
  return floor;
}

// Why a true answer is the full attempt's refusal. The full attempt (backtest.cpp) chooses
// the quotes, then sizes, then fills; it ends without a refusal only when a leg finds no
// expiry or strike, a size is invalid, or (contracts) the position would close at once by
// its exit DTE; all of these depend on the expiries alone, and each is checked here first.
// Then, with M the margin of the position it would fill and F = cash - margin in use:
// - contracts: refused when M > F; M >= floor > F.
// - percent of capital, with A = min(budget, F) and M the margin of one contract: refused
//   when !(M > 0) or floor(A / M) < 1, that is !(A / M >= 1). A < 0 gives A / M < 0 (or
//   not a number) for any M. With floor > 0, M >= floor > 0 and division is monotone, so
//   A / M <= A / floor for A >= 0: !(A / floor >= 1) gives A / M < 1; an A that is not a
//   number gives no quotient >= 1 either.
bool refused_for_cash(const types::StrategySpec& strategy, const BacktestConfig& config,
                      const market::Snapshot& snapshot, const SnapshotIndex& index, bool has_next,
                      market::DayNumber next_date, double cash, double margin_in_use) {
  std::vector<const ExpiryQuotes*> groups;
  if (!choose_expiries(strategy, config.settlement, snapshot, index, has_next, next_date, groups)) {
    return false;
  }
  for (std::size_t i = 0; i < strategy.legs.size(); ++i) {
    if (!has_strike(strategy.legs[i], *groups[i])) return false;
  }
  const auto* fixed = std::get_if<types::sizing::Contracts>(&strategy.sizing);
  const std::uint32_t contracts = fixed ? fixed->count : 1;
  for (const types::LegSpec& leg : strategy.legs) {
    const std::uint64_t quantity = std::uint64_t{leg.quantity} * contracts;
    if (quantity == 0 || quantity > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  const double free = cash - margin_in_use;
  if (fixed) {
    market::DayNumber earliest = std::numeric_limits<market::DayNumber>::max();
    for (const ExpiryQuotes* group : groups) earliest = std::min(earliest, group->expiry());
    if (dte_exit_due(strategy.exit.at_dte, earliest, snapshot.time.date)) return false;
    return margin_floor(strategy, config, snapshot, groups, contracts) > free;
  }
  const double percent = std::get<types::sizing::PercentOfCapital>(strategy.sizing).percent;
  const double affordable = std::fmin(percent * cash / 100, free);
  if (affordable < 0) return true;
  const double floor = margin_floor(strategy, config, snapshot, groups, 1);
  return floor > 0 && !(affordable / floor >= 1);
}

}  // namespace engine::sim
