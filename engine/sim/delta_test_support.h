// Random quotes of one expiry for the tests of choosing strikes by delta: a volatility smile
// with skew, noise on the prices, ticks, and now and then a quote that no model prices (one
// side missing, crossed, below intrinsic value, above what any volatility gives, zero,
// negative, not a number).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/market/quote.h"
#include "engine/math/black_scholes.h"
#include "engine/types/option_type.h"

namespace engine::sim::test {

struct Smile {
  double spot = 100;
  double years = 0.1;
  double rate = 0.03;
  double yield = 0.01;
  double base = 0.2;   // volatility at the forward
  double skew = -0.5;  // per unit of ln(K / S)
  double smile = 1.0;  // per unit of ln(K / S) squared
  double noise = 0;    // relative, on each price
  double tick = 0;     // prices rounded to it when > 0
  double odd = 0;      // share of quotes that no model prices
};

// A random smile: spots from 1 to 10,000, times from 1e-12 to 10 years (some of them tiny),
// rates from -2 % to 10 %, yields from 0 to 5 %, volatilities from 2 % to 300 %.
inline Smile random_smile(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  Smile s;
  s.spot = std::exp(u(rng) * std::log(10000.0));
  const double times[] = {1e-12, 1e-9, 1e-6, 2e-5, 1e-4, 5e-4, 2e-3, 0.01, 0.05, 0.25, 1, 3, 10};
  s.years = times[rng() % std::size(times)] * (0.5 + u(rng));
  s.rate = -0.02 + 0.12 * u(rng);
  s.yield = 0.05 * u(rng);
  s.base = 0.02 + 1.5 * u(rng) * u(rng) + (rng() % 10 == 0 ? 1.5 * u(rng) : 0);
  s.skew = -1.5 + 2.5 * u(rng);
  s.smile = 3 * u(rng);
  const double noises[] = {0, 0, 1e-9, 1e-4, 1e-2, 0.1, 0.5};
  s.noise = noises[rng() % std::size(noises)];
  const double ticks[] = {0, 0, 0.01, 0.05};
  s.tick = ticks[rng() % std::size(ticks)];
  const double odds[] = {0, 0, 0.02, 0.1, 0.3};
  s.odd = odds[rng() % std::size(odds)];
  return s;
}

inline double smile_vol(const Smile& s, double strike) {
  const double x = std::log(strike / s.spot);
  return std::clamp(s.base * (1 + s.skew * x + s.smile * x * x), 0.01, 3.0);
}

// The bid and ask of a quote of `right` at `strike` on the smile (their mid the price).
inline void price_quote(const Smile& s, types::OptionType right, double strike,
                        std::mt19937_64& rng, market::Quote& q) {
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> n(0, 1);
  double price =
      math::bs_price(right, s.spot, strike, s.years, smile_vol(s, strike), s.rate, s.yield);
  price *= 1 + s.noise * n(rng);
  if (s.tick > 0) price = std::round(price / s.tick) * s.tick;
  double half = price * 0.02 * u(rng);
  if (u(rng) < s.odd) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    const double intrinsic = right == types::OptionType::Call ? std::max(s.spot - strike, 0.0)
                                                              : std::max(strike - s.spot, 0.0);
    const double odd[] = {0,
                          -1,
                          kNan,
                          std::numeric_limits<double>::infinity(),
                          intrinsic * 0.9,  // below intrinsic value (for a deep one)
                          (right == types::OptionType::Call ? s.spot : strike) * 1.5,  // too dear
                          price * 3,
                          price / 3,
                          1e-300};
    price = odd[rng() % std::size(odd)];
    half = 0;
    if (rng() % 3 == 0) {  // one side missing: the mid is half the ask
      q.bid = 0;
      q.ask = 2 * std::fabs(price);
      return;
    }
    if (rng() % 4 == 0) half = -price * 0.1;  // crossed
  }
  q.bid = price - half;
  q.ask = price + half;
}

// `count` ascending strikes around the spot, from a step of 0.05 % to 5 % of the spot, some of
// them deep in or out of the money.
inline std::vector<double> random_strikes(const Smile& s, std::size_t count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  const double step = s.spot * std::exp(std::log(0.0005) + u(rng) * std::log(100.0));
  const double first = s.spot - step * static_cast<double>(count) * u(rng);
  std::vector<double> strikes;
  for (std::size_t i = 0; i < count; ++i) {
    const double k = first + step * static_cast<double>(i);
    if (k > 0) strikes.push_back(k);
  }
  if (strikes.empty()) strikes.push_back(s.spot);
  return strikes;
}

}  // namespace engine::sim::test
