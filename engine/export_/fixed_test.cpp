#include "engine/export_/fixed.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace engine::export_ {
namespace {

// The reference: std::to_chars rounds the exact binary value, ties to even.
std::string reference(double value, int decimals) {
  char buffer[400];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, written.ptr);
}

TEST(Fixed, Cases) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {-481.3, 2, "-481.30"},
      {2.4, 4, "2.4000"},
      {0.125, 2, "0.12"},  // an exact tie goes to the even digit
      {0.375, 2, "0.38"},
      {-0.001, 2, "-0.00"},  // the sign stays on a value that rounds to zero
      {-0.0, 2, "-0.00"},
      {0.0, 4, "0.0000"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {1.005, 2, "1.00"},  // 1.005 is 1.00499999999999989... in binary
      {0.045, 2, "0.04"},  // 0.0449999999999999983...
      {100000, 2, "100000.00"},
      {1e21, 2, "1000000000000000000000.00"},
      {4503599627370495.5, 0, "4503599627370496"},  // the last tie below 2^52
      {99999999.995, 2, "100000000.00"},            // rounding carries into a ninth digit
      {0.5, 7, "0.5000000"},
      {123456789.123456789, 7, "123456789.1234568"},
      {1e-9, 9, "0.000000001"},
      {12.5, 15, "12.500000000000000"},
      {0x1p52, 2, "4503599627370496.00"},
      {std::numeric_limits<double>::denorm_min(), 4, "0.0000"},
      {-std::numeric_limits<double>::denorm_min(), 4, "-0.0000"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {std::numeric_limits<double>::infinity(), 2, "inf"},
      {-std::numeric_limits<double>::infinity(), 4, "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
  }
}

TEST(Fixed, AgreesWithTheExactConversion) {
  std::mt19937_64 random(20240607);
  std::uniform_real_distribution<double> money(-1e7, 1e7);
  std::uniform_int_distribution<std::int64_t> cents(-1'000'000'000, 1'000'000'000);
  for (int i = 0; i < 200'000; ++i) {
    // The exports' own 2 and 4 most often, and every other count of decimals.
    const int decimals = i % 4 == 0 ? 2 : (i % 4 == 1 ? 4 : i % 16);
    // Plain values, values near a half of the last place (where the product's rounding
    // decides) and values whose product lands on a representable half.
    const double values[] = {money(random), (cents(random) + 0.5) / std::pow(10.0, decimals),
                             std::ldexp(static_cast<double>(cents(random)), -(i % 40)),
                             money(random) * std::pow(10.0, i % 12 - 6)};
    for (double v : values) {
      ASSERT_EQ(fixed(v, decimals), reference(v, decimals)) << v << " with " << decimals;
    }
  }
}

TEST(Fixed, AppendsToWhatIsThere) {
  std::string out = "a,";
  append_fixed(1.5, 2, out);
  EXPECT_EQ(out, "a,1.50");
}

}  // namespace
}  // namespace engine::export_
