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
// of volatility leaves; and as the volatility itself wherever vega pins it down.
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

// Prices at the bracket's ends are reachable: the bounds carry 1e-12 of slack.
TEST(ImpliedVol, BracketEndsAreReachable) {
  const double floor_price = bs_price(OptionType::Put, 100, 110, 0.5, 1e-4, 0.03, 0);
  const double cap_price = bs_price(OptionType::Put, 100, 110, 0.5, 5, 0.03, 0);
  const auto low = implied_vol(OptionType::Put, floor_price, 100, 110, 0.5, 0.03, 0);
  const auto high = implied_vol(OptionType::Put, cap_price, 100, 110, 0.5, 0.03, 0);
  ASSERT_TRUE(low.has_value());
  ASSERT_TRUE(high.has_value());
  EXPECT_NEAR(bs_price(OptionType::Put, 100, 110, 0.5, *low, 0.03, 0), floor_price, 1e-8);
  EXPECT_NEAR(*high, 5, 1e-6);
}

}  // namespace
}  // namespace engine::math
