// Engine-internal: the Black-Scholes terms shared by pricing, greeks and the implied-
// volatility search. Not part of the engine's interface; include black_scholes.h instead.
//
// The terms that do not depend on the volatility are computed once per contract, so that
// a volatility search pays only for the volatility-dependent part of each evaluation. Each
// expression keeps the operand order of the pricing formulas, so a value computed here is
// bit for bit the one bs_price or bs_greeks would compute from scratch.
#pragma once

#include <cmath>

#include "engine/math/normal.h"
#include "engine/types/option_type.h"

namespace engine::math::detail {

// The volatility-free terms of one contract. REQUIRES: years > 0 (otherwise the square
// root is not a number; the public functions answer intrinsic values first).
struct Contract {
  Contract(double spot, double strike, double years, double rate, double yield)
      : spot(spot),
        strike(strike),
        years(years),
        rate(rate),
        yield(yield),
        log_moneyness(std::log(spot / strike)),
        carry(rate - yield),
        sqrt_years(std::sqrt(years)),
        yield_discount(std::exp(-yield * years)),
        rate_discount(std::exp(-rate * years)) {}

  double spot, strike, years, rate, yield;
  double log_moneyness;   // ln(S / K)
  double carry;           // r - q
  double sqrt_years;      // sqrt T
  double yield_discount;  // e^(-qT)
  double rate_discount;   // e^(-rT)
};

// d1, d2 and the erf magnitudes behind N(+-d1) and N(+-d2) at one volatility > 0.
struct AtVol {
  AtVol(const Contract& c, double sigma) {
    const double spread = sigma * c.sqrt_years;
    d1 = (c.log_moneyness + (c.carry + sigma * sigma / 2) * c.years) / spread;
    d2 = d1 - spread;
    erf1 = erf_magnitude(d1);
    erf2 = erf_magnitude(d2);
  }
  double n_d1() const { return cdf_from_erf(d1, erf1); }
  double n_d2() const { return cdf_from_erf(d2, erf2); }
  double n_minus_d1() const { return cdf_from_erf(-d1, erf1); }
  double n_minus_d2() const { return cdf_from_erf(-d2, erf2); }

  double d1, d2, erf1, erf2;
};

inline double price_at(types::OptionType right, const Contract& c, const AtVol& v) {
  if (right == types::OptionType::Call) {
    return c.spot * c.yield_discount * v.n_d1() - c.strike * c.rate_discount * v.n_d2();
  }
  return c.strike * c.rate_discount * v.n_minus_d2() - c.spot * c.yield_discount * v.n_minus_d1();
}

inline double vega_at(const Contract& c, const AtVol& v) {
  return c.spot * c.yield_discount * norm_pdf(v.d1) * c.sqrt_years;
}

// The value at expiry. fmax: a spot or strike that is not a number gives 0, not NaN.
inline double intrinsic(types::OptionType right, double spot, double strike) {
  return right == types::OptionType::Call ? std::fmax(spot - strike, 0.0)
                                          : std::fmax(strike - spot, 0.0);
}

}  // namespace engine::math::detail
