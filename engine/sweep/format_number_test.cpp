/*
 * Checks format_number's text for whole, fractional and non-finite values, and checks that extreme
 * values keep fixed notation and read back to the same double.
 */
#include "engine/sweep/format_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace engine::sweep {
namespace {

TEST(FormatNumber, WholeFractionalAndNonFinite) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {25, "25"},
      {-2, "-2"},
      {300, "300"},
      {100, "100"},
      {0, "0"},
      {1e22, "10000000000000000000000"},
      {0.5, "0.5"},
      {0.25, "0.25"},
      {1.5, "1.5"},
      {12.25, "12.25"},
      {0.1, "0.1"},
      {-0.1, "-0.1"},
      {1e-7, "0.0000001"},
      {50.5, "50.5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.x), c.text) << c.x;
}

// The largest double, the smallest denormal and the negative smallest normal stretch fixed
// notation; 0.1 + 0.2 is not 0.3, so it must keep its extra digits.
TEST(FormatNumber, ExtremesReadBackWithoutExponent) {
  for (double x : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                   -std::numeric_limits<double>::min(), 0.1 + 0.2}) {
    const std::string text = format_number(x);
    // Any 'e' would mean that exponent notation got through.
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Exact equality: the shortest text must read back to this very double, not to a neighbour.
    EXPECT_EQ(back, x) << text;
  }
}

}  // namespace
}  // namespace engine::sweep
