// The standard normal distribution function and density used by every price in the engine.
//
// The distribution function is the Abramowitz-Stegun 7.1.26 approximation of erf (absolute
// error below 1.5e-7), not the exact function: prices, greeks, implied volatilities and the
// synthetic chain are defined on it, so every figure the engine produces is reproducible
// bit for bit from this formula. Pure, allocation-free, callable from any thread.
#pragma once

#include <cmath>

namespace engine::math {

namespace detail {

// From |x| = 8.5 on (z above 6) the term poly x e^(-z^2) stays below 2^-54 (poly is under
// 0.1 there), so 7.1.26 rounds to exactly 1: answering 1 at once skips the exponential,
// which far from the money (and at the tiny volatilities of a search's lower bound)
// would otherwise underflow slowly.
inline constexpr double kErfSaturation = 8.5;

// |erf(x / sqrt 2)| by 7.1.26. It depends on |x| only, so N(x) and N(-x) share it.
inline double erf_magnitude(double x) {
  if (std::fabs(x) > kErfSaturation) return 1;
  const double z = std::fabs(x) / 1.4142135623730951;
  const double t = 1 / (1 + 0.3275911 * z);
  const double poly =
      t *
      (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
  return 1 - poly * std::exp(-z * z);
}

// N(x) from erf_magnitude(x) (or of -x, which is the same).
inline double cdf_from_erf(double x, double magnitude) {
  return (1 + (x >= 0 ? magnitude : -magnitude)) * 0.5;
}

}  // namespace detail

// N(x) = (1 + erf(x / sqrt 2)) / 2 with the approximated erf.
inline double norm_cdf(double x) { return detail::cdf_from_erf(x, detail::erf_magnitude(x)); }

// phi(x) = exp(-x^2 / 2) / sqrt(2 pi).
inline double norm_pdf(double x) { return std::exp(-x * x / 2) * 0.3989422804014327; }

}  // namespace engine::math
