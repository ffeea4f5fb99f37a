// One leg of a position as the simulator filled it, and how a leg is valued.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"
#include "engine/types/side.h"

namespace engine::sim {

struct FilledLeg {
  double strike = 0;           // dollars
  double entry_price = 0;      // fill price per option, dollars
  std::uint32_t quantity = 0;  // the leg's quantity times the position's contracts; never 0
  market::DayNumber expiry = 0;
  types::OptionType right = types::OptionType::Call;
  types::Side side = types::Side::Long;
};

// +quantity for a long leg, -quantity for a short one.
inline double signed_quantity(const FilledLeg& leg) {
  const double quantity = leg.quantity;
  return leg.side == types::Side::Long ? quantity : -quantity;
}

// The leg's signed share of a position's value at `price` per option: positive when long,
// negative when short (a credit received counts negative). Every position value in the
// engine (entry, marks, payoff at expiry) is the sum of these in leg order.
inline double leg_value(const FilledLeg& leg, double multiplier, double price) {
  return signed_quantity(leg) * multiplier * price;
}

// An option's worth at expiry with the underlying at `underlying`.
inline double intrinsic(types::OptionType right, double underlying, double strike) {
  return right == types::OptionType::Call ? std::fmax(underlying - strike, 0.0)
                                          : std::fmax(strike - underlying, 0.0);
}

}  // namespace engine::sim
