/*
 * Computes the margin a position ties up: exposure counts one right's short and long contracts,
 * treats the excess shorts as uncovered and charges them leg by leg in short_order;
 * position_margin combines the call and put exposures and raises the result to the largest loss at
 * expiry at the checked underlying prices.
 */
#include "engine/margin/margin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace engine::margin {
namespace {

using sim::FilledLeg;
using types::OptionType;
using types::Side;

// An integer that orders like IEEE totalOrder: -NaN < -inf < ... < -0 < +0 < ... < +NaN.
std::int64_t total_order_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  // For a negative value the spread sign bit, shifted once, flips every bit but the sign, so more
  // negative doubles get smaller keys; non-negative values keep their bits.
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// loss(P): the entry value less the position's value at expiry with the underlying at P.
double loss_at(std::span<const FilledLeg> legs, double entry_value, double multiplier,
               double underlying) {
  double payoff = 0;
  for (const FilledLeg& leg : legs) {
    payoff += sim::leg_value(leg, multiplier, sim::intrinsic(leg.right, underlying, leg.strike));
  }
  // Positive when the position is worth less at expiry than its signed entry value.
  return entry_value - payoff;
}

}  // namespace

std::vector<const FilledLeg*> short_order(std::span<const FilledLeg> legs, OptionType right) {
  std::vector<const FilledLeg*> shorts;
  for (const FilledLeg& leg : legs) {
    if (leg.right == right && leg.side == Side::Short) shorts.push_back(&leg);
  }
  const bool calls = right == OptionType::Call;
  std::stable_sort(shorts.begin(), shorts.end(), [calls](const FilledLeg* a, const FilledLeg* b) {
    const std::int64_t ka = total_order_key(a->strike);
    const std::int64_t kb = total_order_key(b->strike);
    return calls ? ka < kb : ka > kb;
  });
  return shorts;
}

Exposure exposure(std::span<const FilledLeg> legs, OptionType right, MarginModel model, double spot,
                  double multiplier) {
  std::uint64_t shorts = 0;
  std::uint64_t longs = 0;
  for (const FilledLeg& leg : legs) {
    if (leg.right != right) continue;
    (leg.side == Side::Short ? shorts : longs) += leg.quantity;
  }
  if (shorts == 0) return {};
  // Longs cover shorts contract for contract whatever their strikes: 3 short and 1 long leave 2
  // uncovered.
  std::uint64_t uncovered = shorts > longs ? shorts - longs : 0;

  Exposure total;
  for (const FilledLeg* leg : short_order(legs, right)) {
    if (uncovered == 0) break;
    // Each short leg takes at most its own quantity: with 2 uncovered and legs of 1 and 5
    // contracts, each takes 1.
    const std::uint64_t n = std::min<std::uint64_t>(uncovered, leg->quantity);
    const double contracts = static_cast<double>(n);
    const double per_option =
        uncovered_requirement(right, leg->strike, leg->entry_price, model, spot);
    total.requirement += per_option * contracts * multiplier;
    total.premium += leg->entry_price * contracts * multiplier;
    uncovered -= n;
  }
  return total;
}

double position_margin(std::span<const FilledLeg> legs, double entry_value, MarginModel model,
                       double spot, double multiplier) {
  const Exposure calls = exposure(legs, OptionType::Call, model, spot, multiplier);
  const Exposure puts = exposure(legs, OptionType::Put, model, spot, multiplier);
  double margin = 0;
  if (calls.requirement != 0 || puts.requirement != 0) {
    // Calls requiring 3000 and puts 2000 give 3000 plus the put premium; equal requirements take
    // the call side's.
    margin = calls.requirement < puts.requirement ? puts.requirement + calls.premium
                                                  : calls.requirement + puts.premium;
  } else {
    margin = std::fmax(margin, loss_at(legs, entry_value, multiplier, 0.0));
  }
  for (const FilledLeg& leg : legs) {
    margin = std::fmax(margin, loss_at(legs, entry_value, multiplier, leg.strike));
  }
  return std::fmax(margin, 0.0);
}

}  // namespace engine::margin
