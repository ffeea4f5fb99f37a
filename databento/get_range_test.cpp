#include "databento/get_range.h"

#include <gtest/gtest.h>

#include "engine/market/calendar.h"

namespace databento::get_range {
namespace {

TEST(GetRangeForm, IsTheNinePairsByteForByte) {
  const Query query{.dataset = "OPRA.PILLAR",
                    .option_root = "SPXW",
                    .schema = "definition",
                    .start = 1709874000,  // 2024-03-08 05:00 UTC
                    .end = 1709960400};
  EXPECT_EQ(form(query),
            "dataset=OPRA.PILLAR&symbols=SPXW.OPT&stype_in=parent&stype_out=instrument_id&"
            "schema=definition&start=2024-03-08T05%3A00%3A00Z&end=2024-03-09T05%3A00%3A00Z&"
            "encoding=json&compression=zstd");
}

// In the root, the space becomes %20, & becomes %26 and = becomes %3D, so the whole root stays
// inside the symbols value.
TEST(GetRangeForm, ValuesAreEncodedSoTheyCannotAddPairs) {
  const Query query{.dataset = "OPRA.PILLAR",
                    .option_root = "BRK B&schema=x",
                    .schema = "cbbo-1m",
                    .start = 0,
                    .end = 60};
  EXPECT_EQ(form(query),
            "dataset=OPRA.PILLAR&symbols=BRK%20B%26schema%3Dx.OPT&stype_in=parent&"
            "stype_out=instrument_id&schema=cbbo-1m&start=1970-01-01T00%3A00%3A00Z&"
            "end=1970-01-01T00%3A01%3A00Z&encoding=json&compression=zstd");
}

// 253402300800 shows a five-digit year. -62167219201 is one second before year 0 and prints with a
// sign.
TEST(UtcText, WritesTheUtcDateAndTime) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {1709874000, "2024-03-08T05:00:00Z"},
      {1709929079, "2024-03-08T20:17:59Z"},
      {1709164800, "2024-02-29T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
      {-62167219200, "0000-01-01T00:00:00Z"},
      {-62167219201, "-001-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utc_text(c.seconds), c.text) << c.seconds;
  }
}

// Each year is checked on days 1, 10, 19 and 28 of every month at 23:59:59, the last second of the
// day. The day before March 1 is checked too, which must be February 28 or 29 by the Gregorian
// leap rule.
TEST(UtcText, AgreesWithTheEngineCalendarDayByDay) {
  char expected[32];
  for (std::int32_t year : {-400, -1, 1899, 1900, 1969, 1970, 2000, 2024, 2100, 9999}) {
    for (std::uint32_t month = 1; month <= 12; ++month) {
      // Stepping by 9 gives days 1, 10, 19 and 28, all valid in every month.
      for (std::uint32_t day = 1; day <= 28; day += 9) {
        const std::int64_t days = engine::market::days_from_civil(year, month, day);
        std::snprintf(expected, sizeof expected, "%04d-%02u-%02uT23:59:59Z", year, month, day);
        EXPECT_EQ(utc_text(days * 86400 + 86399), expected);
      }
    }
    const std::int64_t march_first = engine::market::days_from_civil(year, 3, 1);
    std::snprintf(expected, sizeof expected, "%04d-%02u-%02uT00:00:00Z", year, 2u,
                  (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29u : 28u);
    EXPECT_EQ(utc_text((march_first - 1) * 86400), expected) << year;
  }
}

}  // namespace
}  // namespace databento::get_range
