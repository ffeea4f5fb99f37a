/*
 * Checks that DayMeta is written as one compact object in member order and that read_day_meta
 * accepts the object, array and padded forms, answers a record for an earlier version, nothing for
 * other versions whose rest does not read, and an error for damaged text. Every test builds on
 * sample() and kSampleText, which must describe the same record.
 */
#include "store/day/day_meta.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace store::day {
namespace {

// format_version is left at its default, kFormatVersion (3), which is what kSampleText's first
// member says.
DayMeta sample() {
  return DayMeta{.date = 19782,
                 .option_root = "SPXW",
                 .underlying = "SPX",
                 .interval_minutes = 1,
                 .coverage = {19812, 570, 960},
                 .bars = 391,
                 .quotes = 120000,
                 .price_scale = 100};
}

// This must stay the exact output of to_text(sample()), with no spaces and members in declaration
// order, since the first test compares it byte for byte.
constexpr const char* kSampleText =
    R"({"format_version":3,"date":19782,"option_root":"SPXW","underlying":"SPX",)"
    R"("interval_minutes":1,"coverage":{"expiry_horizon":19812,"session_start_minute":570,)"
    R"("session_end_minute":960},"bars":391,"quotes":120000,"price_scale":100})";

TEST(DayMeta, WritesCompactMembersInOrder) {
  EXPECT_EQ(platform::json::to_text(sample()), kSampleText);
  // With price_scale reset the writer still emits the member, as null, rather than dropping it.
  DayMeta floats = sample();
  floats.price_scale.reset();
  EXPECT_NE(platform::json::to_text(floats).find(R"("price_scale":null})"), std::string::npos);
}

TEST(DayMeta, ReadsEveryAcceptedForm) {
  DayMeta no_scale = sample();
  no_scale.price_scale.reset();
  struct Case {
    std::string text;
    DayMeta meta;
  } cases[] = {
      {kSampleText, sample()},
      {std::string(" \n") + kSampleText + "\t ", sample()},
      {R"([3,19782,"SPXW","SPX",1,[19812,570,960],391,120000,100])", sample()},
      {R"([3,19782,"SPXW","SPX",1,[19812,570,960],391,120000,null])", no_scale},
      {R"({"price_scale":null,"quotes":120000,"bars":391,"extra":[1],)"
       R"("coverage":{"session_end_minute":960,"session_start_minute":570,)"
       R"("expiry_horizon":19812},"interval_minutes":1,"underlying":"SPX",)"
       R"("option_root":"SPXW","date":19782,"format_version":3})",
       no_scale},
  };
  for (const auto& c : cases) {
    auto meta = read_day_meta(c.text);
    ASSERT_TRUE(meta.has_value()) << c.text << ": " << meta.error();
    // The outer check proves there was no error; the inner one proves the version was taken up
    // rather than set aside as another format.
    ASSERT_TRUE(meta->has_value()) << c.text;
    EXPECT_EQ(**meta, c.meta) << c.text;
  }
}

// A day of the previous format reads as its record, telling its version, so that the usage
// report counts it while loads pull it again.
TEST(DayMeta, AnEarlierVersionReadsAsItsRecord) {
  DayMeta earlier = sample();
  earlier.format_version = 2;
  std::string text = kSampleText;
  // 18 is the length of "\"format_version\":3", so only the digit changes and the rest still reads
  // as a record.
  text.replace(text.find("\"format_version\":3"), 18, "\"format_version\":2");
  auto meta = read_day_meta(text);
  ASSERT_TRUE(meta.has_value() && meta->has_value()) << text;
  EXPECT_EQ(**meta, earlier);
}

// A later version is set aside whatever follows it; versions 1 and 2 are set aside only because
// their rest does not read; [1] is an array whose first value is the version.
TEST(DayMeta, OtherVersionsOfAnotherShapeAreKept) {
  for (const char* text :
       {R"({"format_version":4,"something":"else"})", R"([1])", R"({"format_version":2})",
        R"({"format_version":4,"date":"not a number"})", R"([4,19782,"SPXW"])",
        R"({"format_version":1,"date":"not a number"})"}) {
    auto meta = read_day_meta(text);
    ASSERT_TRUE(meta.has_value()) << text;
    EXPECT_FALSE(meta->has_value()) << text;
  }
}

// The replacements locate positions with text.find on one copy and replace in another; the offsets
// match only because both hold kSampleText. 20 and 10 are the lengths of the replaced members, and
// 65536 overflows the uint16 field.
TEST(DayMeta, RefusesDamage) {
  std::string text = kSampleText;
  const std::string cases[] = {
      "not json",
      "",
      text + "x",
      R"({"date":1})",
      R"({"format_version":"3"})",
      R"({"format_version":3.0})",
      // version 3, but members out of range, missing or repeated
      std::string(kSampleText)
          .replace(text.find("\"interval_minutes\":1"), 20, "\"interval_minutes\":65536"),
      std::string(kSampleText).replace(text.find("\"bars\":391"), 10, "\"bars\":-1"),
      R"({"format_version":3,"date":19782})",
      R"({"format_version":3,"format_version":3})",
  };
  for (const std::string& c : cases) EXPECT_FALSE(read_day_meta(c).has_value()) << c;
}

}  // namespace
}  // namespace store::day
