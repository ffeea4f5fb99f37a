// The Black-Scholes volatility that reproduces an observed option price.
//
// Arguments as in black_scholes.h, with the option's price in place of the volatility.
// The answer is a volatility in [1e-4, 5] whose bs_price lies within 1e-8 of `price`
// (or the bisection's final midpoint), or nothing when
//   - the price is not positive (or not a number), or T <= 0;
//   - no volatility in [1e-4, 5] reaches the price: it lies below the price at 1e-4 or
//     above the price at 5, each bound widened by 1e-12 (a deep in-the-money option
//     quoted under its intrinsic value, a call above the discounted spot);
//   - either bound is not a number (a zero or negative spot or strike).
//
// The search is Newton's method from 0.5 (at most 100 steps, given up when vega falls
// below 1e-10 or a step leaves [1e-4, 5]), then bisection over the whole of [1e-4, 5]
// (at most 200 steps, stopping once the price is within 1e-8 or the bracket narrower than
// 1e-8). The simulator calls it for every candidate strike of a delta leg at every entry
// attempt, so it allocates nothing: at most 202 + 2 x 100 evaluations, no heap.
//
// Pure, callable from any thread.
#pragma once

#include <optional>

#include "engine/math/black_scholes.h"
#include "engine/types/option_type.h"

namespace engine::math {

std::optional<double> implied_vol(types::OptionType right, double price, double spot, double strike,
                                  double years, double rate, double yield);

// The delta at the implied volatility of `price`, for a strike of `expiry`: bit for bit
// bs_greeks(right, spot, strike, years, *implied_vol(right, price, spot, strike, years,
// rate, yield), rate, yield).delta, or nothing when implied_vol answers nothing. What the
// simulator asks of every quote it may pick by delta, at the cost of the search alone.
std::optional<double> implied_delta(types::OptionType right, double price,
                                    const ExpiryTerms& expiry, double strike);

}  // namespace engine::math
