/*
 * Checks the combination limit at its boundary and on overflow, and checks that decoding makes the
 * last axis vary fastest.
 */
#include "engine/sweep/combinations.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace engine::sweep {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(MultiplyCombinations, LimitAndOverflow) {
  // 100 × 100 is exactly kMaxCombinations and is still accepted; the next two products pass it and
  // are refused with the product itself.
  EXPECT_EQ(multiply_combinations(100, 100), 10'000u);
  EXPECT_EQ(multiply_combinations(1, 10'001).error(), TooManyCombinations{10'001});
  EXPECT_EQ(multiply_combinations(10'000, 2).error(), TooManyCombinations{20'000});
  // An axis too large to hold in memory: the product wraps past 2^64.
  EXPECT_EQ(multiply_combinations(10'000, kMax / 9'999).error(), TooManyCombinations{kMax});
  // 2 × 2^63 wraps to 0, and it must still be refused with 2^64 - 1 rather than slip under the
  // limit.
  EXPECT_EQ(multiply_combinations(2, std::uint64_t{1} << 63).error(), TooManyCombinations{kMax});
}

TEST(DecodeCombination, LastAxisFastest) {
  const std::vector<std::uint64_t> sizes = {2, 3};
  const std::vector<std::vector<std::uint64_t>> expected = {{0, 0}, {0, 1}, {0, 2},
                                                            {1, 0}, {1, 1}, {1, 2}};
  for (std::uint64_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(decode_combination(k, sizes), expected[k]) << k;
  }
  // No axes decode to no indices, because the decoding loop never runs.
  EXPECT_TRUE(decode_combination(0, {}).empty());
}

}  // namespace
}  // namespace engine::sweep
