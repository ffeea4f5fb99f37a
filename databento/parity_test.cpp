#include "databento/parity.h"

#include <gtest/gtest.h>

namespace databento::parity {
namespace {

using engine::market::Timestamp;

constexpr engine::market::DayNumber kDay = 19790;  // 2024-03-08
constexpr double kRate = 0.05;
constexpr double kYield = 0.01;

Pair both(double call, double put) { return Pair{.call = call, .put = put}; }

TEST(ParitySpots, UsesTheNearestExpiryWithBothSidesAndItsClosestStrike) {
  Bars bars;
  // Same-day expiry, 6.5 hours to 16:00: strike 4500 has the smallest gap.
  bars[{kDay, 570}] = {
      {Key::of(kDay, 4490), both(16, 2)},
      {Key::of(kDay, 4500), both(10, 5)},
      {Key::of(kDay, 4510), both(3, 11)},
      {Key::of(kDay + 1, 4505), both(7, 7)},  // a smaller gap, but a later expiry
  };
  // The nearest expiry has only calls quoted, so the next day's expiry is taken.
  bars[{kDay, 600}] = {
      {Key::of(kDay, 4500), Pair{.call = 9.0, .put = std::nullopt}},
      {Key::of(kDay + 1, 4510), both(12, 11.5)},
  };
  const std::vector<Spot> spots = parity_spots(bars, kRate, kYield);
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[0].first, (Timestamp{kDay, 570}));
  EXPECT_NEAR(spots[0].second, 4504.866477438818, 1e-9);
  EXPECT_EQ(spots[1].first, (Timestamp{kDay, 600}));
  EXPECT_NEAR(spots[1].second, 4509.882251218102, 1e-9);
}

TEST(ParitySpots, TheLowestStrikeWinsATie) {
  Bars bars;
  bars[{kDay, 960}] = {
      {Key::of(kDay, 4495), both(6, 4)},
      {Key::of(kDay, 4500), both(4, 6)},
  };
  const std::vector<Spot> spots = parity_spots(bars, kRate, kYield);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_DOUBLE_EQ(spots[0].second, 4497.0);  // at 16:00 of the expiry day T is 0
}

TEST(ParitySpots, TimePastTheExpiryCountsAsZero) {
  Bars bars;
  bars[{kDay + 2, 600}] = {{Key::of(kDay, 4500), both(3, 1)}};
  const std::vector<Spot> spots = parity_spots(bars, kRate, kYield);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_DOUBLE_EQ(spots[0].second, 4502.0);
}

TEST(ParitySpots, BarsWithoutAPositiveFiniteEstimateGetNoSpot) {
  Bars bars;
  bars[{kDay, 570}] = {{Key::of(kDay, 10), both(0.5, 50)}};      // negative
  bars[{kDay, 571}] = {{Key::of(kDay, 10), both(0, 10)}};        // 10 e^(-rT) - 10 < 0
  bars[{kDay, 960}] = {{Key::of(kDay, 10), both(0, 10)}};        // exactly 0
  bars[{kDay, 961}] = {{Key::of(kDay, 4500), Pair{}}};           // nothing quoted
  bars[{kDay, 962}] = {};                                        // no pairs at all
  bars[{kDay, 963}] = {{Key::of(kDay, 1e308), both(1e308, 0)}};  // not finite
  bars[{kDay, 964}] = {{Key::of(kDay, 4500), both(2, 1)}};
  const std::vector<Spot> spots = parity_spots(bars, kRate, kYield);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots[0].first, (Timestamp{kDay, 964}));
}

}  // namespace
}  // namespace databento::parity
