/*
 * Implements the public pricing functions with one pattern. Each first asks at_expiry and answers
 * intrinsic value and step greeks there. Otherwise it builds a detail::Contract of the
 * volatility-free terms and an AtVol at sigma, then hands both to the kernel's price_at or to
 * greeks_at. The combined forms build those objects once and feed the same ones to both formulas,
 * so their members match the separate calls bit for bit.
 */
#include "engine/math/black_scholes.h"

#include "engine/math/black_scholes_kernel.h"

namespace engine::math {

using types::OptionType;

namespace {
// This check also guards Contract's precondition years > 0, so it must run before any Contract is
// built.
bool at_expiry(double years, double sigma) { return years <= 0 || sigma <= 0; }

// With no time or no volatility only the delta is left, as a step at the strike.
Greeks step_greeks(OptionType right, double spot, double strike) {
  Greeks g;
  if (right == OptionType::Call) {
    // At the money (spot == strike) the delta is 0 for both rights; spot 105 at strike 100 gives a
    // call delta of 1.
    g.delta = spot > strike ? 1 : 0;
  } else {
    g.delta = spot < strike ? -1 : 0;
  }
  return g;
}

Greeks greeks_at(OptionType right, const detail::Contract& c, const detail::AtVol& v,
                 double sigma) {
  const double phi = norm_pdf(v.d1);
  const double dq = c.yield_discount;
  const double dr = c.rate_discount;
  // This is the theta term that calls and puts share, -S e^(-qT) phi(d1) sigma / (2 sqrt T). For S
  // = K = 100, T = 1, sigma 0.2, r 0.05, q 0: d1 = 0.35, phi = 0.3752, decay = -3.752. Subtracting
  // r K e^(-rT) N(d2) = 2.661 gives the call theta of -6.414 per year.
  const double decay = -c.spot * dq * phi * sigma / (2 * c.sqrt_years);
  Greeks g;
  // Gamma, like vega, has the same value for a call and a put.
  g.gamma = dq * phi / (c.spot * sigma * c.sqrt_years);
  g.vega = detail::vega_at(c, v);
  g.delta = detail::delta_of(right, c, v.n_d1());
  if (right == OptionType::Call) {
    g.theta = decay + c.yield * c.spot * dq * v.n_d1() - c.rate * c.strike * dr * v.n_d2();
    g.rho = c.strike * c.years * dr * v.n_d2();
  } else {
    g.theta =
        decay + c.rate * c.strike * dr * v.n_minus_d2() - c.yield * c.spot * dq * v.n_minus_d1();
    g.rho = -c.strike * c.years * dr * v.n_minus_d2();
  }
  return g;
}
}  // namespace

double bs_price(OptionType right, double spot, double strike, double years, double sigma,
                double rate, double yield) {
  if (at_expiry(years, sigma)) return detail::intrinsic(right, spot, strike);
  const detail::Contract c(spot, strike, years, rate, yield);
  return detail::price_at(right, c, detail::AtVol(c, sigma));
}

Greeks bs_greeks(OptionType right, double spot, double strike, double years, double sigma,
                 double rate, double yield) {
  if (at_expiry(years, sigma)) return step_greeks(right, spot, strike);
  const detail::Contract c(spot, strike, years, rate, yield);
  return greeks_at(right, c, detail::AtVol(c, sigma), sigma);
}

PriceWithGreeks bs_price_greeks(OptionType right, double spot, double strike, double years,
                                double sigma, double rate, double yield) {
  if (at_expiry(years, sigma)) {
    return {detail::intrinsic(right, spot, strike), step_greeks(right, spot, strike)};
  }
  const detail::Contract c(spot, strike, years, rate, yield);
  // A single AtVol makes the price and the greeks read the same d1, d2 and erf magnitudes.
  const detail::AtVol v(c, sigma);
  return {detail::price_at(right, c, v), greeks_at(right, c, v, sigma)};
}

CallPut bs_call_put(const ExpiryTerms& expiry, double strike, double sigma) {
  if (at_expiry(expiry.years, sigma)) {
    return {detail::intrinsic(OptionType::Call, expiry.spot, strike),
            detail::intrinsic(OptionType::Put, expiry.spot, strike)};
  }
  // The Contract copies the shared expiry terms and adds only this strike's log-moneyness. One
  // AtVol then serves both rights, because N(-d) reuses the erf magnitude of N(d).
  const detail::Contract c(expiry, strike);
  const detail::AtVol v(c, sigma);
  return {detail::price_at(OptionType::Call, c, v), detail::price_at(OptionType::Put, c, v)};
}

}  // namespace engine::math
