/*
 * Checks that SynthConfig reads from JSON both as an object and as an array, through the text
 * reader and through the parsed-value reader. It also checks that wrong kinds, short arrays,
 * missing members, out-of-range or fractional integers and repeated members are refused, with the
 * exact messages shown. kFull sets every member away from its default, so a member that was not
 * read would keep its default and fail expect_full.
 */
#include "engine/synth/synth_config.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace engine::synth {
namespace {

using platform::json::from_text;
using platform::json::from_value;
using platform::json::parse;

// Seed is the largest u64 (2^64 − 1), which tests the top of the range. Rate is negative, and
// "comment" is an extra member that must be ignored.
constexpr const char* kFull = R"({
  "start_date": 19000, "sessions": 3, "bar_minutes": 15, "start_spot": 4100.5,
  "annual_vol": 0.2, "implied_vol": 0.25, "strike_step": 5, "strikes_each_side": 7,
  "expiries_ahead": 2, "spread_pct": 0.1, "min_half_spread": 0.01, "rate": -0.005,
  "dividend_yield": 0.013, "seed": 18446744073709551615, "comment": "ignored"
})";

// Exact float equality holds because each field comes from the same decimal literal that is
// written here.
void expect_full(const SynthConfig& s) {
  EXPECT_EQ(s.start_date, 19000);
  EXPECT_EQ(s.sessions, 3u);
  EXPECT_EQ(s.bar_minutes, 15);
  EXPECT_EQ(s.start_spot, 4100.5);
  EXPECT_EQ(s.annual_vol, 0.2);
  EXPECT_EQ(s.implied_vol, 0.25);
  EXPECT_EQ(s.strike_step, 5.0);
  EXPECT_EQ(s.strikes_each_side, 7u);
  EXPECT_EQ(s.expiries_ahead, 2u);
  EXPECT_EQ(s.spread_pct, 0.1);
  EXPECT_EQ(s.min_half_spread, 0.01);
  EXPECT_EQ(s.rate, -0.005);
  EXPECT_EQ(s.dividend_yield, 0.013);
  EXPECT_EQ(s.seed, 18446744073709551615u);
}

// The array form lists the 14 values in member order, from start_date to seed.
TEST(SynthConfigJson, ReadsAnObjectOrAnArrayFromTextOrValue) {
  expect_full(from_text<SynthConfig>(kFull).value());
  expect_full(from_value<SynthConfig>(parse(kFull).value()).value());
  expect_full(
      from_text<SynthConfig>("[19000, 3, 15, 4100.5, 0.2, 0.25, 5, 7, 2, 0.1, 0.01, -0.005, 0.013, "
                             "18446744073709551615]")
          .value());
}

TEST(SynthConfigJson, Refusals) {
  // The first case has start_date, so the missing member reported is sessions, the second member,
  // even though bar_minutes comes after it.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"start_date": 20000, "bar_minutes": 5})", "missing field `sessions`"},
      {"null", "invalid type: null, expected struct SynthConfig"},
      {R"("defaults")", "invalid type: string \"defaults\", expected struct SynthConfig"},
      {"[20000, 20, 5]", "invalid length 3, expected struct SynthConfig with 14 elements"},
  };
  for (const auto& [text, message] : cases) {
    const auto read = from_value<SynthConfig>(parse(text).value());
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().message(), message);
  }
  // Member types: whole numbers in range for the integers.
  std::string text = kFull;
  // Each call copies kFull and replaces only the first match of `from`, so exactly one member
  // changes and all the others stay valid.
  const auto with = [&](const char* from, const char* to) {
    std::string changed = text;
    changed.replace(changed.find(from), std::string(from).size(), to);
    return from_value<SynthConfig>(parse(changed).value());
  };
  // 65536 is one past the u16 maximum of 65535. 7.0 is refused by a u64 member even though it is
  // whole, because it is written as a float.
  EXPECT_EQ(with("\"sessions\": 3", "\"sessions\": -1").error().message(),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(with("\"bar_minutes\": 15", "\"bar_minutes\": 65536").error().message(),
            "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(with("\"strikes_each_side\": 7", "\"strikes_each_side\": 7.0").error().message(),
            "invalid type: floating point `7.0`, expected u64");
  EXPECT_EQ(with("\"start_spot\": 4100.5", "\"start_spot\": \"4100\"").error().message(),
            "invalid type: string \"4100\", expected f64");
  // Only the refusal is checked here, not its message.
  EXPECT_FALSE(from_text<SynthConfig>(R"({"seed": 1, "seed": 2})").has_value());
}

}  // namespace
}  // namespace engine::synth
