#include "store/day/price_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace store::day {
namespace {

using engine::market::Quote;
using engine::market::Snapshot;

// The scale of one day whose quotes carry these prices (bid and ask alike).
std::optional<std::int32_t> scale_of(std::vector<double> prices) {
  Snapshot s;
  for (double p : prices) s.quotes.push_back(Quote{100, p, p, 0, engine::types::OptionType::Call});
  const Snapshot* one[] = {&s};
  return choose_price_scale(one);
}

TEST(PriceScale, FirstScaleThatRepresentsEveryPriceExactly) {
  struct Case {
    std::vector<double> prices;
    std::optional<std::int32_t> scale;
  } cases[] = {
      {{1.05, 1.10}, 100},
      {{1.05, 1.005, 2.5}, 1000},
      {{0.0001, 3.2}, 10000},
      {{1.05, 1.00005}, std::nullopt},
      {{0.01, 25000000}, std::nullopt},  // 2.5e9 at scale 100 is beyond 32 bits
      {{21474836.47}, 100},              // exactly the largest 32-bit integer
      {{21474836.48}, std::nullopt},
      // passes at 100 only, and the other price at 1000 only: no common scale
      {{20000000, 1.005}, std::nullopt},
      {{-0.05, 0}, 100},
      {{std::nan("")}, std::nullopt},
      {{std::numeric_limits<double>::infinity()}, std::nullopt},
      {{1e300}, std::nullopt},
      {{}, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scale_of(c.prices), c.scale) << (c.prices.empty() ? 0.0 : c.prices.back());
  }
  EXPECT_EQ(choose_price_scale({}), 100);
}

TEST(PriceScale, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(scaled_price(3.20, 100), 320);
  EXPECT_EQ(scaled_price(0.125, 100), 13);
  EXPECT_EQ(scaled_price(-0.125, 100), -13);
  EXPECT_FALSE(passes_at(0.125, 100));
  EXPECT_TRUE(passes_at(0.125, 1000));
}

}  // namespace
}  // namespace store::day
