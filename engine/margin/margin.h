// The margin a new position ties up, fixed when the position opens.
//
// Uncovered short options take a simplified broker rule: a percentage of the underlying
// (15 % under the index model, 20 % under the equity model) less the out-of-the-money
// amount, with a floor of 10 %, plus the premium; under the cash model a short put is
// secured by its strike and a short call by the spot. A structure whose shorts are all
// covered by longs of the same right ties up its largest loss at expiry instead. All
// amounts are dollars for the whole position, already multiplied by the contract
// multiplier.
//
// Pure functions, callable from any thread.
#pragma once

#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "engine/margin/margin_model.h"
#include "engine/sim/filled_leg.h"
#include "engine/types/option_type.h"

namespace engine::margin {

struct Exposure {
  double requirement = 0;  // what the uncovered short contracts of one right require
  double premium = 0;      // the premium received for those uncovered contracts
};

// The short legs of `right` in the order in which they take the uncovered contracts:
// calls by ascending strike, puts by descending strike, strikes compared in IEEE total
// order, equal strikes keeping their order in `legs`. So the uncovered contracts fall on
// the options nearest to or deepest in the money. The pointers borrow `legs`.
std::vector<const sim::FilledLeg*> short_order(std::span<const sim::FilledLeg> legs,
                                               types::OptionType right);

// The rate of the percentage rules: 0.15 under the index model, 0.20 under the equity
// model; nothing under the cash model.
inline std::optional<double> rule_rate(MarginModel model) {
  switch (model) {
    case MarginModel::Index:
      return 0.15;
    case MarginModel::Equity:
      return 0.20;
    case MarginModel::Cash:
      break;
  }
  return std::nullopt;
}

// Under a percentage rule, what one uncovered short option of `right` at `strike` requires
// beyond its premium: max(rate x spot - the out-of-the-money amount (at least 0), 10 % of
// the spot for a call or of the strike for a put), per option. fmax: a term that is not a
// number gives way to the other.
inline double rule_charge(types::OptionType right, double strike, double rate, double spot) {
  const bool call = right == types::OptionType::Call;
  const double otm = call ? strike - spot : spot - strike;
  const double base = rate * spot - std::fmax(otm, 0.0);
  const double floor = 0.10 * (call ? spot : strike);
  return std::fmax(base, floor);
}

// What one uncovered short option of `right` at `strike`, sold at `entry_price`, requires
// per option, before the multiplier: entry_price + rule_charge under the index and equity
// models; the strike (put) or the spot (call) less the premium, at least 0, under the cash
// model.
inline double uncovered_requirement(types::OptionType right, double strike, double entry_price,
                                    MarginModel model, double spot) {
  if (const std::optional<double> rate = rule_rate(model)) {
    return entry_price + rule_charge(right, strike, *rate, spot);
  }
  return std::fmax((right == types::OptionType::Put ? strike : spot) - entry_price, 0.0);
}

// What the uncovered short contracts of `right` require: the short contracts beyond the
// long ones of the same right, walked in short_order. (0, 0) when no leg of that right is
// short or when every short is covered.
Exposure exposure(std::span<const sim::FilledLeg> legs, types::OptionType right, MarginModel model,
                  double spot, double multiplier);

// The margin of a position (never negative). `entry_value` is the position's signed value
// at its entry prices (a credit is negative). With uncovered shorts: the larger side's
// requirement plus the other side's premium (on equal requirements the call side's
// requirement and the put side's premium), but at least the largest loss at expiry at any
// leg's strike. Without: the largest loss at expiry with the underlying at 0 or at any
// leg's strike.
double position_margin(std::span<const sim::FilledLeg> legs, double entry_value, MarginModel model,
                       double spot, double multiplier);

}  // namespace engine::margin
