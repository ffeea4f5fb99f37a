// Engine-internal: the Black-Scholes terms shared by pricing, greeks and the implied-
// volatility search. Not part of the engine's interface; include black_scholes.h instead.
//
// The terms that do not depend on the volatility are computed once per contract, so that
// a volatility search pays only for the volatility-dependent part of each evaluation. Each
// expression keeps the operand order of the pricing formulas, so a value computed here is
// bit for bit the one bs_price or bs_greeks would compute from scratch.
#pragma once

#include <cmath>

#include "engine/math/black_scholes.h"
#include "engine/math/normal.h"
#include "engine/types/option_type.h"

namespace engine::math::detail {

// The volatility-free terms of one contract: those of its expiry (black_scholes.h) and the
// log-moneyness of its strike. REQUIRES: years > 0 (otherwise the square root is not a
// number; the public functions answer intrinsic values first).
struct Contract : ExpiryTerms {
  Contract(const ExpiryTerms& expiry, double strike)
      : ExpiryTerms(expiry), strike(strike), log_moneyness(std::log(spot / strike)) {}
  Contract(double spot, double strike, double years, double rate, double yield)
      : Contract(ExpiryTerms(spot, years, rate, yield), strike) {}

  double strike;
  double log_moneyness;  // ln(S / K)
};

// d1 at one volatility > 0.
inline double d1_at(const Contract& c, double sigma) {
  return (c.log_moneyness + (c.carry + sigma * sigma / 2) * c.years) / (sigma * c.sqrt_years);
}

// d1, d2 and the erf magnitudes behind N(+-d1) and N(+-d2) at one volatility > 0.
struct AtVol {
  AtVol(const Contract& c, double sigma) {
    const double spread = sigma * c.sqrt_years;
    d1 = d1_at(c, sigma);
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

// The delta from N(d1): e^(-qT) N(d1) for a call, (N(d1) - 1) e^(-qT) for a put.
inline double delta_of(types::OptionType right, const Contract& c, double n_d1) {
  return right == types::OptionType::Call ? c.yield_discount * n_d1 : (n_d1 - 1) * c.yield_discount;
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
