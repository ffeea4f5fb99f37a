/*
 * Checks the calendar arithmetic by known values and exhaustive sweeps. Day numbers are checked at
 * fixed dates, over every date from 1700 to 2099, and by round trips through civil_from_days that
 * reach past the 32-bit range. The parser, weekday, Easter and time-to-expiry tests probe negative
 * inputs, both ends of the DayNumber range and the bounds of the computus.
 */
#include "engine/market/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace engine::market {
namespace {

TEST(DaysFromCivil, KnownDates) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(2024, 10, 4), 20000);
  EXPECT_EQ(days_from_civil(1600, 2, 29), -135081);
  EXPECT_EQ(days_from_civil(0, 1, 1), -719528);
}

TEST(DaysFromCivil, OutOfRangeDayRunsOn) {
  // April has 30 days, so its 31st runs on into May 1; February 2023 has 28, so its 30th is March
  // 2.
  EXPECT_EQ(days_from_civil(2023, 4, 31), days_from_civil(2023, 5, 1));
  EXPECT_EQ(days_from_civil(2023, 2, 30), days_from_civil(2023, 3, 2));
}

// Walks every date of four centuries, leap rules included, and checks that consecutive
// dates get consecutive day numbers.
TEST(DaysFromCivil, ConsecutiveDatesAreConsecutiveDays) {
  const auto month_length = [](std::int32_t y, std::uint32_t m) -> std::uint32_t {
    static constexpr std::uint32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kLengths[m - 1];
  };
  // Starting one past 1699-12-31 makes the first check 1700-01-01. The walk spans 1700, 1800 and
  // 1900, which have no leap day, and 2000, which has one.
  DayNumber expected = days_from_civil(1699, 12, 31) + 1;
  for (std::int32_t y = 1700; y < 2100; ++y) {
    for (std::uint32_t m = 1; m <= 12; ++m) {
      for (std::uint32_t d = 1; d <= month_length(y, m); ++d) {
        ASSERT_EQ(days_from_civil(y, m, d), expected) << y << "-" << m << "-" << d;
        ++expected;
      }
    }
  }
}

TEST(CivilFromDays, InvertsDaysFromCivilAcrossEras) {
  EXPECT_EQ(yyyymmdd_of(days_from_civil(2024, 1, 5)), 20240105);
  EXPECT_EQ(yyyymmdd_of(days_from_civil(2024, 2, 29)), 20240229);
  EXPECT_EQ(yyyymmdd_of(0), 19700101);
  EXPECT_EQ(yyyymmdd_of(-1), 19691231);
  EXPECT_EQ(yyyymmdd_of(days_from_civil(1, 1, 1)), 10101);
  EXPECT_EQ(civil_from_days(days_from_civil(-400, 3, 1)), (CivilDate{-400, 3, 1}));
  // A day past the 32-bit range, as a day plus a long horizon gives: one era of 146097
  // days earlier is the same date 400 years earlier.
  const std::int64_t far = std::int64_t{2147483647} + 3660;
  // far lies 3660 days past INT32_MAX; one era of 146097 days back, then 400 years forward, must
  // give the same date.
  CivilDate earlier = civil_from_days(far - 146097);
  earlier.year += 400;
  EXPECT_EQ(civil_from_days(far), earlier);
  // At these days the year fits in 32 bits, so narrowing c.year loses nothing in the round trip.
  for (std::int64_t d = -800000; d <= 800000; d += 997) {
    const CivilDate c = civil_from_days(d);
    ASSERT_EQ(days_from_civil(static_cast<std::int32_t>(c.year), c.month, c.day), d);
  }
}

TEST(DateFromYyyymmdd, AcceptsAndRefuses) {
  EXPECT_EQ(date_from_yyyymmdd(20240229), 19782);
  EXPECT_EQ(date_from_yyyymmdd(20241004), 20000);
  EXPECT_EQ(date_from_yyyymmdd(20230230), days_from_civil(2023, 3, 2));
  // 101 splits into year 0, month 1, day 1.
  EXPECT_EQ(date_from_yyyymmdd(101), days_from_civil(0, 1, 1));
  // The refusals are month 13, month 0, day 0 and day 32, and 0 has month 0. For negatives the C++
  // remainder keeps the sign, so the day part is zero or below: -1 gives -1 and INT32_MIN gives
  // -48.
  for (const std::int32_t refused : {20241301, 20240001, 20240100, 20240132, 0, -1, -20240101,
                                     std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(date_from_yyyymmdd(refused), std::nullopt) << refused;
  }
}

TEST(IsWeekday, ThursdayEpochAndBothEndsOfTheRange) {
  EXPECT_TRUE(is_weekday(0));                                         // Thursday 1970-01-01
  EXPECT_TRUE(is_weekday(1));                                         // Friday
  EXPECT_FALSE(is_weekday(2));                                        // Saturday
  EXPECT_FALSE(is_weekday(3));                                        // Sunday
  EXPECT_TRUE(is_weekday(4));                                         // Monday
  EXPECT_TRUE(is_weekday(-1));                                        // Wednesday 1969-12-31
  EXPECT_FALSE(is_weekday(-4));                                       // Sunday 1969-12-28
  EXPECT_FALSE(is_weekday(-5));                                       // Saturday
  // day_of_week adds 4 so that day 0 lands on Thursday (4).
  constexpr DayNumber kLast = std::numeric_limits<DayNumber>::max();  // a Friday
  EXPECT_TRUE(is_weekday(kLast));
  EXPECT_FALSE(is_weekday(kLast - 6));
  EXPECT_TRUE(is_weekday(std::numeric_limits<DayNumber>::min()));  // a Tuesday
  // The day of the week counts from Sunday, past the 32-bit range too.
  EXPECT_EQ(day_of_week(0), 4);
  // -5 + 4 = -1 and -1 % 7 = -1; adding 7 and taking % 7 again gives 6, Saturday, which is how
  // negatives reach 0..6.
  EXPECT_EQ(day_of_week(-5), 6);
  // kLast + 1 no longer fits a DayNumber, so it is passed in 64 bits.
  EXPECT_EQ(day_of_week(std::int64_t{kLast} + 1), 6);
  EXPECT_EQ(day_of_week(std::int64_t{kLast} + 2), 0);
}

// Good Friday from 2000 to 2014, as the exchanges' holiday calendars give it.
TEST(GoodFriday, TwoThousandToTwoThousandFourteen) {
  const struct {
    std::int32_t year;
    std::uint32_t month, day;
  } table[] = {
      {2000, 4, 21}, {2001, 4, 13}, {2002, 3, 29}, {2003, 4, 18}, {2004, 4, 9},
      {2005, 3, 25}, {2006, 4, 14}, {2007, 4, 6},  {2008, 3, 21}, {2009, 4, 10},
      {2010, 4, 2},  {2011, 4, 22}, {2012, 4, 6},  {2013, 3, 29}, {2014, 4, 18},
  };
  for (const auto& row : table) {
    EXPECT_EQ(good_friday(row.year), days_from_civil(row.year, row.month, row.day)) << row.year;
    EXPECT_EQ(easter_sunday(row.year), good_friday(row.year) + 2) << row.year;
  }
}

// Easter is a Sunday from March 22 to April 25, and the computus reaches both ends (1818
// and 2285 on March 22; 1943 and 2038 on April 25).
TEST(EasterSunday, ASundayFromMarch22ToApril25) {
  // Every year from 1583 to 4099 must give a Sunday between March 22 and April 25.
  for (std::int32_t year = 1583; year < 4100; ++year) {
    const std::int64_t easter = easter_sunday(year);
    ASSERT_EQ(day_of_week(easter), 0) << year;
    ASSERT_GE(easter, days_from_civil(year, 3, 22)) << year;
    ASSERT_LE(easter, days_from_civil(year, 4, 25)) << year;
  }
  EXPECT_EQ(easter_sunday(1818), days_from_civil(1818, 3, 22));
  EXPECT_EQ(easter_sunday(2285), days_from_civil(2285, 3, 22));
  EXPECT_EQ(easter_sunday(1943), days_from_civil(1943, 4, 25));
  EXPECT_EQ(easter_sunday(2038), days_from_civil(2038, 4, 25));
}

TEST(YearsToExpiry, MeasuredToFourPmOfTheExpiryDay) {
  EXPECT_EQ(years_to_expiry(20000, 960, 20000), 0.0);
  // 570 is 09:30, 390 minutes before the 16:00 end.
  EXPECT_EQ(years_to_expiry(20000, 570, 20000), 390.0 / 1440 / 365);
  EXPECT_EQ(years_to_expiry(20000, 960, 20001), 1.0 / 365);
  // (20000 - 20001) × 1440 - 570 + 960 = -1050 minutes.
  EXPECT_LT(years_to_expiry(20001, 570, 20000), 0.0);
  // The day difference is taken in 64 bits.
  constexpr DayNumber kMin = std::numeric_limits<DayNumber>::min();
  constexpr DayNumber kMax = std::numeric_limits<DayNumber>::max();
  // The days differ by 4294967295, beyond 32 bits; minute 960 cancels the 960 session end, leaving
  // exactly the day count over 365.
  EXPECT_EQ(years_to_expiry(kMin, 960, kMax), 4294967295.0 * 1440 / 1440 / 365);
  EXPECT_EQ(years_to_expiry(kMax, 960, kMin), -4294967295.0 * 1440 / 1440 / 365);
}

}  // namespace
}  // namespace engine::market
