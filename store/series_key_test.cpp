/*
 * Checks SeriesKey's naming rules: the directory path under a root, day file names from day
 * numbers, the key errors for roots that cannot name a folder, and the JSON forms. Each case
 * compares a computed value with a literal, so nothing is written to disk.
 */
#include "store/series_key.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/unicode/text.h"

namespace store {
namespace {

TEST(SeriesKey, DirAndDayFileNames) {
  EXPECT_EQ(SeriesKey({"SPXW", 1}).dir("/data"), std::filesystem::path("/data/chains/SPXW/1m"));
  EXPECT_EQ(SeriesKey({"0DTE1", 15}).dir("/data"), std::filesystem::path("/data/chains/0DTE1/15m"));
  EXPECT_EQ(SeriesKey({"A", 0}).dir("r"), std::filesystem::path("r/chains/A/0m"));
  EXPECT_EQ(day_file_name(19782), "20240229.parquet");
  // Day 0 is 1970-01-01 and day -1 the day before; 11017 is the first day after the leap day of
  // 2000.
  EXPECT_EQ(day_file_name(0), "19700101.parquet");
  EXPECT_EQ(day_file_name(-1), "19691231.parquet");
  EXPECT_EQ(day_file_name(11017), "20000301.parquet");
}

TEST(SeriesKey, RefusesRootsThatCannotNameAFolder) {
  struct Case {
    std::string root, message;
  } cases[] = {
      {"spx", R"("spx" is not an option root)"},
      {"", R"("" is not an option root)"},
      {std::string(17, 'A'), "\"" + std::string(17, 'A') + "\" is not an option root"},
      {"BRK.B", R"("BRK.B" is not an option root)"},
      {"../X", R"("../X" is not an option root)"},
      {"A\"\\\n", R"("A\"\\\n" is not an option root)"},
      // A page's 1 MiB root is quoted by its first code points only.
      {std::string(1 << 20, 'a'),
       "\"" + std::string(platform::unicode::kQuotedCodePoints, 'a') + "\u2026\" is not an option root"},
  };
  for (const auto& c : cases) {
    auto dir = SeriesKey({c.root, 1}).dir("/data");
    ASSERT_FALSE(dir.has_value()) << c.root;
    EXPECT_EQ(dir.error(), StoreError(KeyError{c.message}));
  }
  // Sixteen bytes is the longest root accepted, one short of the refused case above.
  EXPECT_TRUE(SeriesKey({std::string(16, 'Z'), 1}).dir("/data").has_value());
}

TEST(SeriesKey, JsonForms) {
  EXPECT_EQ(platform::json::to_text(SeriesKey{"SPXW", 5}),
            R"({"option_root":"SPXW","interval_minutes":5})");
  // A two-element array is read positionally, as option_root then interval_minutes.
  EXPECT_EQ(platform::json::from_text<SeriesKey>(R"(["NDX",15])"), (SeriesKey{"NDX", 15}));
  EXPECT_EQ(platform::json::from_text<SeriesKey>(R"({"option_root":"X"})").error().message(),
            "missing field `interval_minutes` at line 1 column 19");
  // 65536 does not fit the 16-bit interval, so the read fails.
  EXPECT_FALSE(
      platform::json::from_text<SeriesKey>(R"({"option_root":"X","interval_minutes":65536})"));
}

}  // namespace
}  // namespace store
