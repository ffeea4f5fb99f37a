#include "engine/math/implied_vol.h"

#include <cmath>

#include "engine/math/black_scholes_kernel.h"

namespace engine::math {

namespace {
constexpr double kMinVol = 1e-4;
constexpr double kMaxVol = 5.0;
// The slack of the bracket's upper end, in dollars.
constexpr double kBoundSlack = 1e-12;
// What rounding may leave between two prices of the same value, as a share of the price.
constexpr double kRounding = 1e-12;
// A volatility fits when its price lies within this share of the price, or of one dollar
// once the price is above that.
constexpr double kPriceTolerance = 1e-8;
constexpr double kVolTolerance = 1e-8;
constexpr double kMinVega = 1e-10;
constexpr int kNewtonSteps = 100;
constexpr int kBisectionSteps = 200;

// The search on a contract's volatility-free terms. REQUIRES: c.years > 0.
std::optional<double> solve(types::OptionType right, double price, const detail::Contract& c) {
  const auto price_at = [&](double sigma) {
    return detail::price_at(right, c, detail::AtVol(c, sigma));
  };
  const double floor_price = price_at(kMinVol);
  const double cap_price = price_at(kMaxVol);
  // A price that the lowest volatility already gives, to within rounding, has no time
  // value: every volatility up to where its time value shows fits it, so none is implied.
  // Negated likewise: bounds that are not numbers leave nothing to search for.
  if (!(price - floor_price > kRounding * price && price <= cap_price + kBoundSlack)) {
    return std::nullopt;
  }
  // Relative below a dollar, so that a tiny price is solved, not matched by any volatility
  // whose price is merely small too.
  const double tolerance = kPriceTolerance * std::fmin(price, 1.0);

  double sigma = 0.5;
  for (int step = 0; step < kNewtonSteps; ++step) {
    const detail::AtVol v(c, sigma);
    const double diff = detail::price_at(right, c, v) - price;
    if (std::fabs(diff) < tolerance) return sigma;
    const double vega = detail::vega_at(c, v);
    if (vega < kMinVega) break;
    const double next = sigma - diff / vega;
    if (!(next >= kMinVol && next <= kMaxVol)) break;
    if (std::fabs(next - sigma) < kVolTolerance) return next;
    sigma = next;
  }

  // Newton stalled or left the bracket: bisect the whole bracket, whatever it reached.
  double lo = kMinVol;
  double hi = kMaxVol;
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double mid = (lo + hi) * 0.5;
    const double diff = price_at(mid) - price;
    if (std::fabs(diff) < tolerance || hi - lo < kVolTolerance) return mid;
    if (diff > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return (lo + hi) * 0.5;
}

// Written as negated acceptance so that a price that is not a number is refused too.
bool searchable(double price, double years) { return price > 0 && !(years <= 0); }

}  // namespace

std::optional<double> implied_vol(types::OptionType right, double price, double spot, double strike,
                                  double years, double rate, double yield) {
  if (!searchable(price, years)) return std::nullopt;
  return solve(right, price, detail::Contract(spot, strike, years, rate, yield));
}

std::optional<double> implied_delta(types::OptionType right, double price,
                                    const ExpiryTerms& expiry, double strike) {
  if (!searchable(price, expiry.years)) return std::nullopt;
  const detail::Contract c(expiry, strike);
  const std::optional<double> sigma = solve(right, price, c);
  if (!sigma) return std::nullopt;
  return detail::delta_of(right, c, norm_cdf(detail::d1_at(c, *sigma)));
}

}  // namespace engine::math
