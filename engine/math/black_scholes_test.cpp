/*
 * Tests the Black-Scholes functions at three levels. The first is the normal approximation against
 * exact erfc, including its saturation to 0 and 1. The second is textbook prices and greeks. The
 * third is a grid compared with QuantLib's BlackCalculator, within bounds derived from the
 * approximation's 7.5e-8 error per N(.). Cases passed to expect_same_as_combined also require the
 * combined functions to equal the separate calls exactly, with EXPECT_EQ and no tolerance.
 */
#include "engine/math/black_scholes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ql/option.hpp>
#include <ql/pricingengines/blackcalculator.hpp>

#include "engine/math/normal.h"

namespace engine::math {
namespace {

using types::OptionType;
constexpr OptionType kRights[] = {OptionType::Call, OptionType::Put};

// bs_price_greeks and bs_call_put answer exactly what the separate calls answer.
void expect_same_as_combined(OptionType right, double s, double k, double t, double sigma, double r,
                             double q) {
  const PriceWithGreeks both = bs_price_greeks(right, s, k, t, sigma, r, q);
  const Greeks g = bs_greeks(right, s, k, t, sigma, r, q);
  EXPECT_EQ(both.price, bs_price(right, s, k, t, sigma, r, q));
  EXPECT_EQ(both.greeks.delta, g.delta);
  EXPECT_EQ(both.greeks.gamma, g.gamma);
  EXPECT_EQ(both.greeks.theta, g.theta);
  EXPECT_EQ(both.greeks.vega, g.vega);
  EXPECT_EQ(both.greeks.rho, g.rho);
  // The ExpiryTerms are built from the same s, t, r and q, so bs_call_put must reproduce both
  // plain prices exactly.
  const CallPut pair = bs_call_put(ExpiryTerms(s, t, r, q), k, sigma);
  EXPECT_EQ(pair.call, bs_price(OptionType::Call, s, k, t, sigma, r, q));
  EXPECT_EQ(pair.put, bs_price(OptionType::Put, s, k, t, sigma, r, q));
}

TEST(NormCdf, WithinTheApproximationsErrorOfTheExactFunction) {
  for (double x = -8; x <= 8; x += 0.01) {
    // This is the exact N(x) written through erfc, which the approximation must track within
    // 7.5e-8 at every 0.01 step over [-8, 8].
    const double exact = 0.5 * std::erfc(-x / std::sqrt(2.0));
    ASSERT_NEAR(norm_cdf(x), exact, 7.5e-8) << x;
  }
  EXPECT_DOUBLE_EQ(norm_pdf(0), 0.3989422804014327);
}

// Beyond |x| = 8.5 the distribution answers 0 or 1 without evaluating 7.1.26, which is only
// exact if the formula itself rounds to 1 everywhere there.
TEST(NormCdf, SaturatesWhereTheFormulaRoundsToOne) {
  const auto formula = [](double x) {
    // Here z = |x| / sqrt 2, the argument of erf for which N(x) = (1 + erf(z)) / 2.
    const double z = std::fabs(x) / 1.4142135623730951;
    const double t = 1 / (1 + 0.3275911 * z);
    const double poly =
        t * (0.254829592 +
             t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
    return 1 - poly * std::exp(-z * z);
  };
  // Adding 1e-4 and then stepping to the next double keeps x strictly increasing all the way to
  // 60.
  for (double x = detail::kErfSaturation; x < 60; x = std::nextafter(x + 1e-4, 100)) {
    ASSERT_EQ(formula(x), 1.0) << x;
    ASSERT_EQ(norm_cdf(x), 1.0) << x;
    ASSERT_EQ(norm_cdf(-x), 0.0) << x;
  }
  EXPECT_EQ(norm_cdf(std::numeric_limits<double>::infinity()), 1.0);
  // NaN propagates rather than being saturated to 0 or 1.
  EXPECT_TRUE(std::isnan(norm_cdf(std::numeric_limits<double>::quiet_NaN())));
}

TEST(BsPrice, TextbookCallAndPut) {
  const double call = bs_price(OptionType::Call, 100, 100, 1, 0.2, 0.05, 0);
  const double put = bs_price(OptionType::Put, 100, 100, 1, 0.2, 0.05, 0);
  EXPECT_NEAR(call, 10.4506, 1e-4);
  EXPECT_NEAR(put, 5.5735, 1e-4);
  // With q = 0, parity gives C - P = S - K e^(-rT) = 100 - 95.123 = 4.877, matching 10.4506 -
  // 5.5735.
  EXPECT_NEAR(call - put, 100 - 100 * std::exp(-0.05), 2e-6);
}

TEST(BsGreeks, TextbookCall) {
  const Greeks g = bs_greeks(OptionType::Call, 100, 100, 1, 0.2, 0.05, 0);
  // For d1 = 0.35, N(d1) = 0.6368; vega = S phi(d1) sqrt T = 37.52 per 1.00 of vol; rho = K T
  // e^(-rT) N(d2) = 53.23.
  EXPECT_NEAR(g.delta, 0.6368, 1e-4);
  EXPECT_NEAR(g.gamma, 0.01876, 1e-5);
  EXPECT_NEAR(g.vega, 37.52, 1e-2);
  EXPECT_NEAR(g.theta, -6.414, 1e-3);
  EXPECT_NEAR(g.rho, 53.23, 1e-2);
}

// No time or no volatility: intrinsic value and a step-shaped delta, zero otherwise.
TEST(BsPrice, AtExpiryIsIntrinsicWithStepDelta) {
  struct Case {
    OptionType right;
    double spot, years, sigma, price, delta;
  };
  // The strike is 100 throughout. Negative years and negative sigma count as expiry too, and spot
  // 100 is exactly at the money, so both its price and its delta are 0.
  const Case cases[] = {
      {OptionType::Call, 105, 0, 0.2, 5, 1}, {OptionType::Call, 105, 1, 0, 5, 1},
      {OptionType::Put, 105, 0, 0.2, 0, 0},  {OptionType::Put, 95, -1, 0.2, 5, -1},
      {OptionType::Call, 100, 0, 0.2, 0, 0}, {OptionType::Put, 100, 1, -0.1, 0, 0},
      {OptionType::Call, 95, 0.5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bs_price(c.right, c.spot, 100, c.years, c.sigma, 0.05, 0.01), c.price);
    const Greeks g = bs_greeks(c.right, c.spot, 100, c.years, c.sigma, 0.05, 0.01);
    EXPECT_EQ(g.delta, c.delta);
    EXPECT_EQ(g.gamma, 0);
    EXPECT_EQ(g.theta, 0);
    EXPECT_EQ(g.vega, 0);
    EXPECT_EQ(g.rho, 0);
    expect_same_as_combined(c.right, c.spot, 100, c.years, c.sigma, 0.05, 0.01);
  }
}

TEST(BsPrice, NonPositiveSpotOrStrikeIsNotANumber) {
  // Spot over strike is negative here, so its logarithm, and with it every result, is NaN.
  EXPECT_TRUE(std::isnan(bs_price(OptionType::Call, -100, 100, 1, 0.2, 0.05, 0)));
  EXPECT_TRUE(std::isnan(bs_greeks(OptionType::Put, 100, -100, 1, 0.2, 0.05, 0).delta));
}

// Prices and greeks over a grid of contracts against QuantLib's Black calculator on the
// forward. The only difference allowed is the one the normal approximation implies: 7.5e-8
// on each N(.), scaled by what multiplies it; gamma and vega use the exact density and
// agree to rounding.
TEST(BsGreeks, AgreeWithQuantLibOverAGrid) {
  // The grid covers 2 rights x 3 spots x 5 moneyness x 5 times x 3 vols x 3 rates x 2 yields,
  // which is 2700 contracts.
  const double spots[] = {80, 100, 5000};
  const double moneyness[] = {0.6, 0.9, 1.0, 1.1, 1.5};
  const double years[] = {1.0 / 365, 0.05, 0.5, 2, 10};
  const double vols[] = {0.05, 0.2, 0.8};
  const double rates[] = {-0.01, 0, 0.04};
  const double yields[] = {0, 0.02};
  constexpr double kN = 7.5e-8;
  for (const OptionType right : kRights)
    for (const double s : spots)
      for (const double m : moneyness)
        for (const double t : years)
          for (const double sigma : vols)
            for (const double r : rates)
              for (const double q : yields) {
                const double k = s * m;
                // The calculator takes the strike, the forward S e^((r-q)T), the standard
                // deviation sigma sqrt T and the discount e^(-rT).
                const QuantLib::BlackCalculator ql(
                    right == OptionType::Call ? QuantLib::Option::Call : QuantLib::Option::Put, k,
                    s * std::exp((r - q) * t), sigma * std::sqrt(t), std::exp(-r * t));
                const double price = bs_price(right, s, k, t, sigma, r, q);
                const Greeks g = bs_greeks(right, s, k, t, sigma, r, q);
                expect_same_as_combined(right, s, k, t, sigma, r, q);
                const double dq = std::exp(-q * t);
                const double dr = std::exp(-r * t);
                SCOPED_TRACE(testing::Message()
                             << (right == OptionType::Call ? "call" : "put") << " S " << s << " K "
                             << k << " T " << t << " vol " << sigma << " r " << r << " q " << q);
                // The price is S dq N(d1) - K dr N(d2), and each N may be off by kN, so the bound
                // is kN (S dq + K dr). At S = K = 5000 with dq and dr near 1, that is about
                // 7.5e-4.
                ASSERT_NEAR(price, ql.value(), kN * (s * dq + k * dr) + 1e-12 * s);
                ASSERT_NEAR(g.delta, ql.delta(s), kN * dq + 1e-12);
                ASSERT_NEAR(g.gamma, ql.gamma(s), 1e-9 * std::fabs(g.gamma) + 1e-15);
                ASSERT_NEAR(g.vega, ql.vega(t), 1e-9 * std::fabs(g.vega) + 1e-12 * s);
                ASSERT_NEAR(g.rho, ql.rho(t), kN * k * t * dr + 1e-12 * s);
                // Theta's N-weighted terms carry |q| S dq and |r| K dr; each gets twice kN, plus
                // relative and spot-scaled rounding allowances.
                ASSERT_NEAR(g.theta, ql.theta(s, t),
                            2 * kN * (std::fabs(q) * s * dq + std::fabs(r) * k * dr) +
                                1e-9 * std::fabs(g.theta) + 1e-9 * s);
              }
}

// N(x) + N(-x) is 1 under the approximation too, so parity holds to rounding.
TEST(BsPrice, PutCallParity) {
  for (const double k : {3000.0, 4900.0, 5000.0, 5100.0, 7000.0})
    for (const double t : {0.001, 0.1, 1.0})
      for (const double q : {0.0, 0.03}) {
        const double call = bs_price(OptionType::Call, 5000, k, t, 0.18, 0.04, q);
        const double put = bs_price(OptionType::Put, 5000, k, t, 0.18, 0.04, q);
        // This is the discounted forward less the discounted strike, S e^(-qT) - K e^(-rT), which
        // call minus put must equal.
        const double forward = 5000 * std::exp(-q * t) - k * std::exp(-0.04 * t);
        EXPECT_NEAR(call - put, forward, 1e-12 * (5000 + k)) << k << " " << t << " " << q;
      }
}

}  // namespace
}  // namespace engine::math
