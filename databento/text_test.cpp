#include "databento/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace databento {
namespace {

TEST(Text, TrimRemovesAsciiWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim(" \t\r\n Bad Gateway \v\f"), "Bad Gateway");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
}

TEST(Text, DecimalIntegers) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"4500.0", std::nullopt},
      {"1e9", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_decimal_i64(c.text), c.value) << c.text;
  }
}

TEST(Text, DigitsTakeNoSign) {
  EXPECT_EQ(parse_digits("04500000"), 4500000);
  EXPECT_EQ(parse_digits("+1"), std::nullopt);
  EXPECT_EQ(parse_digits("-1"), std::nullopt);
  EXPECT_EQ(parse_digits(""), std::nullopt);
  EXPECT_EQ(parse_digits("99999999999999999999"), std::nullopt);
}

}  // namespace
}  // namespace databento
