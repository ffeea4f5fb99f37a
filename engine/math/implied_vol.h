// The Black-Scholes volatility that reproduces an observed option price.
//
// Arguments as in black_scholes.h, with the option's price in place of the volatility.
// The answer is a volatility in [1e-4, 5] whose bs_price matches `price` (to 1e-8 of the
// price below one dollar, to 1e-8 absolute above it; or the search's last step, or the
// bisection's final midpoint, where rounding keeps any volatility from matching that
// closely), or nothing when
//   - the price is not positive (or not a number), or T <= 0;
//   - the price has no time value: it does not exceed the price at 1e-4 by more than
//     rounding (1e-12 of the price). Every volatility up to where time value shows then
//     fits it (a deep in-the-money option quoted at its intrinsic value), so none is
//     implied; a price under it (quoted below intrinsic value) fits none;
//   - it lies above the price at 5, widened by 1e-12 (a call above the discounted spot);
//   - either bound is not a number (a zero or negative spot or strike).
// The match is relative below a dollar so that a tiny price (3e-9 far from the money) is
// solved, not matched by a volatility whose price is merely tiny too.
//
// The search is Newton's method from 0.5 (at most 100 steps, given up when vega falls
// below 1e-10 or a step leaves [1e-4, 5], and answered once a step moves less than 1e-8),
// then bisection over the whole of [1e-4, 5] (at most 200 steps, stopping once the price
// matches or the bracket is narrower than 1e-8). The simulator calls it for every
// candidate strike of a delta leg at every entry attempt, so it allocates nothing: at most
// 202 + 2 x 100 evaluations, no heap.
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
