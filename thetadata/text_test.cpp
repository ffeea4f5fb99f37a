/*
 * Tests the text readers at the edges of their rules: signs, ASCII and non-ASCII white space,
 * out-of-range fields, wrapping arithmetic and trailing text. Failing timestamps also pin the
 * exact error text, and a leading space is used to compare the quick path of read_timestamp with
 * the general one.
 */
#include "thetadata/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/market/calendar.h"
#include "platform/unicode/text.h"

namespace thetadata {
namespace {

using engine::market::days_from_civil;
using engine::market::Timestamp;
using engine::types::OptionType;

TEST(ParseDate, ReadsDashedAndPlainFormsAndRefusesTheRest) {
  const auto jan5 = days_from_civil(2024, 1, 5);
  // The no-break space and the ideographic space show that trimming covers Unicode white space,
  // not only ASCII.
  for (const char* text : {"2024-01-05", "20240105", "  20240105\t", "+20240105", "2024-1-5",
                           "\u00a02024-01-05\u3000", "2024-+1-05"}) {
    EXPECT_EQ(parse_date(text), jan5) << text;
  }
  // "99999999999" is past 32 bits and fails in parse_i32, while "20241305" and "20240100" reach
  // date_from_yyyymmdd and fail there on month 13 and day 0.
  for (const char* text :
       {"2024/01/05", "2024-01", "-2024-01-05", "2024-01-05-1", "", " ", "2024-01-", "2024--05",
        "20241305", "20240100", "99999999999", "-20240105", "2024-01-05x"}) {
    EXPECT_EQ(parse_date(text), std::nullopt) << text;
  }
  // Days 1 to 31 are accepted in every month and run on into the next.
  EXPECT_EQ(parse_date("2023-02-30"), days_from_civil(2023, 3, 2));
  // The parts combine in wrapping 32-bit arithmetic before the date is read.
  EXPECT_EQ(parse_date("2024-0-105"), jan5);
}

TEST(ParseTimestamp, TakesHourAndMinuteAndIgnoresWhatFollows) {
  const auto jan5 = days_from_civil(2024, 1, 5);
  // Nothing after the second colon is read, so seconds, fractions and a "Z" are all ignored;
  // "+9:05" combines the plus sign with the YYYYMMDD date form.
  const std::pair<const char*, Timestamp> cases[] = {
      {"2024-01-05T09:30:00.000", {jan5, 570}}, {"2024-01-05T09:30:59.999", {jan5, 570}},
      {"2024-01-05T16:00", {jan5, 960}},        {"2024-01-05T09:30:00Z", {jan5, 570}},
      {" 20240105T+9:05 ", {jan5, 545}},        {"2024-01-05T23:59:60", {jan5, 1439}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(v3::parse_timestamp(text).value(), expected) << text;
  }
  // "09:30Z" fails because the minute text becomes "30Z"; in " 2024-01-05T09 :30 " only the ends
  // are trimmed, which leaves the hour as "09 ".
  for (const char* text : {"2024-01-05T09:30Z", "2024-01-05 09:30:00", "2024-01-05T0930",
                           "2024-01-05T24:00:00", "2024-01-05T09:60", "2024-13-05T09:30",
                           "2024-01-05T:30", "2024-01-05T-9:30", " 2024-01-05T09 :30 "}) {
    auto t = v3::parse_timestamp(text);
    ASSERT_FALSE(t.has_value()) << text;
    EXPECT_EQ(t.error(), ThetaError::parse(std::string("bad timestamp ") + text));
  }
  // A long field is quoted by its first code points only.
  EXPECT_EQ(v3::parse_timestamp(std::string(1 << 20, '2')).error(),
            ThetaError::parse("bad timestamp " +
                              std::string(platform::unicode::kQuotedCodePoints, '2') + "\u2026"));
}

TEST(ParseTimestamp, TheTerminalsOwnFormReadsAsTheGeneralRulesReadIt) {
  // A leading space takes a text off the quick path for the terminal's usual form.
  for (const char* text :
       {"2024-01-05T09:30:00.000", "2024-01-05T16:00", "2023-02-30T10:00:01", "0000-01-05T00:00",
        "2024-01-05T23:59", "2024-01-05T24:00", "2024-01-05T09:60", "2024-13-05T09:30",
        "2024-01-00T09:30:00", "2024-01-05T09:30Z", "2024-01-05T09:30:", "9999-12-31T23:59:59"}) {
    // The two calls must agree on failure as well as on value, which is why the list mixes valid
    // texts with ones that fail on the hour, minute, month or day.
    EXPECT_EQ(v3::read_timestamp(text), v3::read_timestamp(std::string(" ") + text)) << text;
  }
}

TEST(ParseRight, AcceptsTheLettersAndWordsInAnyCase) {
  for (const char* text : {" CALL ", "Call", "c", "C"}) {
    EXPECT_EQ(parse_right(text), OptionType::Call) << text;
  }
  for (const char* text : {"P", "put", "\tPuT\n"}) EXPECT_EQ(parse_right(text), OptionType::Put);
  for (const char* text : {"calls", "cal", "", "x", "putt", "\u00c7"}) {
    EXPECT_EQ(parse_right(text), std::nullopt) << text;
  }
}

TEST(FormatNumber, IsTheShortestPlainDecimal) {
  const std::pair<double, const char*> cases[] = {
      {5, "5"},
      {0.05, "0.05"},
      {1.5, "1.5"},
      {20240105, "20240105"},
      {-0.0, "-0"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_number(value), text);
  // The largest double written in full has 309 digits and neither a fraction nor an exponent.
  EXPECT_EQ(format_number(std::numeric_limits<double>::max()).size(), 309u);
}

}  // namespace
}  // namespace thetadata
