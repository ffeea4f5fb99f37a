/*
 * Checks that Timestamp orders by date first and minute second, and that its JSON form round-trips
 * through the platform json helpers. It is written as an object with date before minute_et, and
 * read back from an object in either member order or from a two-element array. Reading is refused,
 * with one exact message per case, when a member is missing, out of range or of the wrong type.
 */
#include "engine/market/timestamp.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace engine::market {
namespace {

using platform::json::from_text;
using platform::json::from_value;
using platform::json::parse;
using platform::json::to_text;

TEST(Timestamp, OrdersByDateThenMinute) {
  // A late minute on an earlier date still orders first: {5, 600} comes before {6, 0}.
  EXPECT_LT((Timestamp{5, 600}), (Timestamp{6, 0}));
  EXPECT_LT((Timestamp{6, 0}), (Timestamp{6, 1}));
  EXPECT_EQ((Timestamp{6, 1}), (Timestamp{6, 1}));
}

TEST(TimestampJson, WritesDateThenMinuteAndReadsBack) {
  const Timestamp t{20000, 575};
  EXPECT_EQ(to_text(t), R"({"date":20000,"minute_et":575})");
  EXPECT_EQ(from_text<Timestamp>(to_text(t)).value(), t);
  // Members may arrive in any order.
  EXPECT_EQ(from_text<Timestamp>(R"({"minute_et":575,"date":20000})").value(), t);
  // A two-element array is read positionally as date then minute, and a negative date is accepted.
  EXPECT_EQ(from_value<Timestamp>(parse("[-1, 0]").value()).value(), (Timestamp{-1, 0}));
}

TEST(TimestampJson, RefusesMissingMembersAndOutOfRangeValues) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"date":20000})", "missing field `minute_et`"},
      {R"({"minute_et":1})", "missing field `date`"},
      {R"({"date":20000,"minute_et":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"date":2147483648,"minute_et":0})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"date":1.0,"minute_et":0})", "invalid type: floating point `1.0`, expected i32"},
      {"null", "invalid type: null, expected struct Timestamp"},
  };
  for (const auto& [text, message] : cases) {
    // Every text is valid JSON, so parse succeeds and the refusal must come from from_value.
    const auto read = from_value<Timestamp>(parse(text).value());
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().message(), message);
  }
}

}  // namespace
}  // namespace engine::market
