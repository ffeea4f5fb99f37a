/*
 * Checks parse_minute both ways. Accepted texts must yield their expected minute of day. Refused
 * texts must come back in the error exactly as passed, and over-long ones must be shortened to an
 * excerpt.
 */
#include "engine/sim/parse_minute.h"
#include "platform/unicode/text.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::sim {
namespace {

TEST(ParseMinute, AcceptedTexts) {
  struct Case {
    std::string text;
    int minute;
  };
  // Leading zeros of any length pass because the digit reader bounds the value, not the digit
  // count; 9 x 60 + 5 = 545.
  const Case cases[] = {
      {"09:35", 575},
      {"0009:0035", 575},
      {" 9:35 ", 575},
      {"\t\n9:35\r\n", 575},
      {"\xE3\x80\x80"
       "9:35\xC2\xA0",
       575},  // ideographic space, no-break space
      {"+9:+05", 545},
      {"23:59", 1439},
      {"00:00", 0},
      {"00000000000000000000009:5", 545},
  };
  for (const Case& c : cases) {
    auto minute = parse_minute(c.text);
    ASSERT_TRUE(minute.has_value()) << c.text;
    EXPECT_EQ(*minute, c.minute) << c.text;
  }
}

// Each refusal covers one rule: ranges, a missing side, signs, extra colons, blanks inside the
// text, non-digits, a value past 65535, and an invalid byte that trimming must not strip.
TEST(ParseMinute, RefusedTextsComeBackUnchanged) {
  const std::string cases[] = {
      "24:00",
      "12:60",
      "12",
      "12:",
      ":30",
      "-1:00",
      "09:35:00",
      "9 :35",
      "9: 35",
      "",
      "   ",
      "+:30",
      "++9:30",
      "9:3a",
      "65536:00",
      "x9:30",
      " 24:00 ",
      "\xC2"
      "9:30",  // a lone lead byte is not white space
  };
  for (const std::string& text : cases) {
    auto minute = parse_minute(text);
    ASSERT_FALSE(minute.has_value()) << text;
    EXPECT_EQ(minute.error(), BacktestError(BadTime{text}));
  }
  // A long text is carried by its first code points only.
  const std::string at_limit(platform::unicode::kQuotedCodePoints, '9');
  EXPECT_EQ(parse_minute(at_limit).error(), BacktestError(BadTime{at_limit}));
  EXPECT_EQ(parse_minute(at_limit + ":30").error(), BacktestError(BadTime{at_limit + "\u2026"}));
}

}  // namespace
}  // namespace engine::sim
