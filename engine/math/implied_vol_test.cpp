#include "engine/math/implied_vol.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/black_scholes.h"

namespace engine::math {
namespace {

using types::OptionType;

TEST(ImpliedVol, RecoversTheTextbookCall) {
  const double price = bs_price(OptionType::Call, 100, 100, 1, 0.2, 0.05, 0);
  const auto sigma = implied_vol(OptionType::Call, price, 100, 100, 1, 0.05, 0);
  ASSERT_TRUE(sigma.has_value());
  EXPECT_NEAR(*sigma, 0.2, 1e-6);
}

// Every price the model can produce for a volatility in the bracket comes back as a
// volatility that reprices it: within 1e-8, or within what a last Newton step under 1e-8
// of volatility leaves; and as the volatility itself wherever vega pins it down. A price
// that the lowest volatility gives as well (to within 1e-12 of it) has no time value and
// answers nothing.
TEST(ImpliedVol, RoundTripsOverAGrid) {
  for (const OptionType right : {OptionType::Call, OptionType::Put})
    for (const double m : {0.7, 0.95, 1.0, 1.05, 1.3})
      for (const double t : {1.0 / 365, 0.1, 1.0, 3.0})
        for (const double sigma : {0.01, 0.1, 0.3, 1.0, 3.0})
          for (const double q : {0.0, 0.02}) {
            const double s = 5000;
            const double k = s * m;
            const double price = bs_price(right, s, k, t, sigma, 0.04, q);
            if (price <= 0) continue;
            SCOPED_TRACE(testing::Message() << static_cast<int>(right) << " K " << k << " T " << t
                                            << " vol " << sigma << " q " << q);
            const auto found = implied_vol(right, price, s, k, t, 0.04, q);
            const double floor_price = bs_price(right, s, k, t, 1e-4, 0.04, q);
            if (price - floor_price <= 1e-12 * price) {
              ASSERT_EQ(found, std::nullopt);
              continue;
            }
            ASSERT_TRUE(found.has_value());
            ASSERT_GE(*found, 1e-4);
            ASSERT_LE(*found, 5.0);
            const double vega = bs_greeks(right, s, k, t, sigma, 0.04, q).vega;
            ASSERT_NEAR(bs_price(right, s, k, t, *found, 0.04, q), price, 1e-8 + 2e-8 * vega);
            if (vega > 1) {
              ASSERT_NEAR(*found, sigma, 1e-6);
            }
          }
}

// Bit for bit the delta of the plain search's volatility, and nothing where it finds none.
TEST(ImpliedDelta, IsTheDeltaAtTheImpliedVolatility) {
  for (const OptionType right : {OptionType::Call, OptionType::Put})
    for (const double k : {3500.0, 4900.0, 5000.0, 5100.0, 7000.0})
      for (const double t : {-0.01, 0.0, 1.0 / 365 / 24, 1.0 / 365, 0.5})
        for (const double price : {-1.0, 0.0, 0.01, 0.5, 3.0, 40.0, 150.0, 1600.0, 5100.0})
          for (const double q : {0.0, 0.02}) {
            const double s = 5000;
            SCOPED_TRACE(testing::Message() << static_cast<int>(right) << " K " << k << " T " << t
                                            << " price " << price << " q " << q);
            const auto sigma = implied_vol(right, price, s, k, t, 0.04, q);
            const auto delta = implied_delta(right, price, ExpiryTerms(s, t, 0.04, q), k);
            ASSERT_EQ(delta.has_value(), sigma.has_value());
            if (sigma) {
              const double expected = bs_greeks(right, s, k, t, *sigma, 0.04, q).delta;
              ASSERT_EQ(std::bit_cast<std::uint64_t>(*delta),
                        std::bit_cast<std::uint64_t>(expected));
            }
          }
}

TEST(ImpliedVol, UnreachablePricesAnswerNothing) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    OptionType right;
    double price, spot, years;
  };
  const Case cases[] = {
      {"zero price", OptionType::Call, 0, 100, 1},
      {"negative price", OptionType::Put, -1, 100, 1},
      {"no time", OptionType::Call, 10, 100, 0},
      {"negative time", OptionType::Call, 10, 100, -1},
      {"call above the discounted spot", OptionType::Call, 100.5, 100, 1},
      {"deep in the money under intrinsic", OptionType::Call, 49, 150, 0.01},
      {"put above the 500% price", OptionType::Put, 99, 100, 1},
      // A price or a spot that is not a number used to bisect its way to a volatility
      // near 5: every comparison with it is false.
      {"price not a number", OptionType::Call, kNan, 100, 1},
      {"spot not a number", OptionType::Call, 10, kNan, 1},
      {"negative spot", OptionType::Call, 10, -100, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(implied_vol(c.right, c.price, c.spot, 100, c.years, 0.05, 0), std::nullopt) << c.what;
  }
}

// The top of the bracket is reachable, with 1e-12 of slack. Its floor is not: the price
// at the lowest volatility is what every volatility up to where time value shows gives.
TEST(ImpliedVol, TheBracketsTopIsReachableItsFloorHasNoTimeValue) {
  const double floor_price = bs_price(OptionType::Put, 100, 110, 0.5, 1e-4, 0.03, 0);
  const double cap_price = bs_price(OptionType::Put, 100, 110, 0.5, 5, 0.03, 0);
  EXPECT_EQ(implied_vol(OptionType::Put, floor_price, 100, 110, 0.5, 0.03, 0), std::nullopt);
  const auto high = implied_vol(OptionType::Put, cap_price, 100, 110, 0.5, 0.03, 0);
  ASSERT_TRUE(high.has_value());
  EXPECT_NEAR(*high, 5, 1e-6);
}

// Prices that any volatility from 1e-4 up fits, give or take rounding, imply none. The
// first used to answer 0.5, the volatility Newton's method starts from.
TEST(ImpliedVol, APriceWithoutTimeValueAnswersNothing) {
  constexpr double kTwoHours = 2.0 / 24 / 365;
  // Deep in the money with carry: the lowest price is the discounted intrinsic value.
  const double floor = bs_price(OptionType::Call, 100, 50, 0.5, 1e-4, 0.05, 0.02);
  const double put_floor = bs_price(OptionType::Put, 100, 105, 7.0 / 365, 1e-4, 0.04, 0);
  const struct {
    OptionType right;
    double price, strike, years, rate, yield;
  } cases[] = {
      {OptionType::Call, 50, 50, kTwoHours, 0, 0},  // its intrinsic value, 50.00
      {OptionType::Put, 50, 150, kTwoHours, 0, 0},
      {OptionType::Call, 50 + 1e-9, 50, kTwoHours, 0, 0},  // above what 500 % gives
      {OptionType::Call, floor, 50, 0.5, 0.05, 0.02},
      {OptionType::Call, floor * (1 + 0.5e-12), 50, 0.5, 0.05, 0.02},  // rounding
      {OptionType::Put, put_floor, 105, 7.0 / 365, 0.04, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(implied_vol(c.right, c.price, 100, c.strike, c.years, c.rate, c.yield), std::nullopt)
        << c.price << " K " << c.strike;
  }
  // Past rounding it has time value, and a volatility that reprices it.
  const auto just_above =
      implied_vol(OptionType::Call, floor * (1 + 1e-10), 100, 50, 0.5, 0.05, 0.02);
  ASSERT_TRUE(just_above.has_value());
  EXPECT_NEAR(bs_price(OptionType::Call, 100, 50, 0.5, *just_above, 0.05, 0.02),
              floor * (1 + 1e-10), 1e-8);
}

// Against the exact volatility at which the engine's price formula (normal.h's
// distribution function, evaluated with 60 digits) gives the price. A volatility is accepted
// when its price lies within 1e-8 of the price below a dollar and within 1e-8 above it, so
// the answer may lie as far from the exact one as those prices allow, or, for the tiniest
// prices, as the rounding of the engine's own 64-bit prices (about 1e-14 on a spot of 100)
// leaves it: `within` is the wider of the two, rounded up. Tiny prices used to be matched
// by 0.5 and the like, whose prices are tiny too.
TEST(ImpliedVol, PricesNearIntrinsicAndTinyPricesAgainstExactValues) {
  const struct {
    OptionType right;
    double spot, strike, years, rate, yield, price, exact, within;
  } cases[] = {
      // A dollar or more: the price is within 1e-8 absolute.
      {OptionType::Call, 100, 50, 0.5, 0.05, 0.02, 50.23948877350017, 0.20514165062822302, 8e-5},
      {OptionType::Call, 100, 95, 1.0 / 365, 0, 0, 5.0001, 0.28344448793217109, 2e-6},
      {OptionType::Put, 100, 105, 7.0 / 365, 0.04, 0, 4.93, 0.15680118837515943, 3e-8},
      // Below a dollar: within 1e-8 of the price itself.
      {OptionType::Call, 100, 99.5, 1.0 / 365 / 24, 0, 0, 0.5000001, 0.10546953058316116, 3e-4},
      {OptionType::Call, 100, 130, 2.0 / 24 / 365, 0, 0, 3e-9, 3.0004809709460326, 7e-7},
      {OptionType::Put, 100, 80, 1.0 / 365, 0, 0, 1e-7, 0.8304597918961047, 1e-8},
      {OptionType::Call, 5000, 5300, 1.0 / 365, 0.04, 0, 1e-4, 0.25565507659822074, 3e-10},
      {OptionType::Call, 100, 101, 1.0 / 365 / 24, 0, 0, 1e-5, 0.25736099568791504, 3e-10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "K " << c.strike << " price " << c.price);
    const auto found = implied_vol(c.right, c.price, c.spot, c.strike, c.years, c.rate, c.yield);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, c.exact, c.within);
  }
}

}  // namespace
}  // namespace engine::math
