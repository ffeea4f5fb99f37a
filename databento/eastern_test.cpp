/*
 * Tests the three Eastern-time conversions with tables of inputs and their expected results.
 * utc_seconds_from_iso reads text into UTC seconds. eastern_from_utc_seconds turns UTC seconds
 * into a Timestamp, which is a day number plus the minute of the Eastern day.
 * utc_seconds_from_eastern goes back from Eastern wall-clock seconds to UTC. The tests also run a
 * minute-by-minute round trip over a year and check that extreme inputs saturate instead of
 * overflowing.
 */
#include "databento/eastern.h"

#include <gtest/gtest.h>

#include <limits>

namespace databento::eastern {
namespace {

using engine::market::Timestamp;

// Day numbers of the dates the cases use.
constexpr engine::market::DayNumber k20231103 = 19664;
// Each constant counts days since 1970-01-01, so multiplying one by 86400 gives that date's
// midnight in seconds.
constexpr engine::market::DayNumber k20231106 = 19667;
constexpr engine::market::DayNumber k20240308 = 19790;
constexpr engine::market::DayNumber k20240310 = 19792;
constexpr engine::market::DayNumber k20241103 = 20030;

// Worked: 19790 * 86400 = 1709856000, plus 14 * 3600 + 31 * 60 = 52260, gives 1709908260.
constexpr std::int64_t k20240308At143100 = 1709908260;  // 2024-03-08 14:31:00 UTC

// The accepted rows show what the reader tolerates: a fraction is dropped, and the seconds and the
// trailing Z may be left out. White space at the ends, a doubled Z and a bare trailing dot also
// pass. A numeric offset, a space in place of T, a signed or spaced field, an out-of-range field
// or an oversized year is refused.
TEST(UtcSecondsFromIso, ReadsWholeSecondsOfUtcDateTimes) {
  // A nullopt in seconds means the text must be refused.
  const struct {
    const char* text;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"2024-03-08T14:31:00Z", k20240308At143100},
      {"2024-03-08T14:31:00.123456789Z", k20240308At143100},
      {"2024-03-08T14:31Z", k20240308At143100},
      {"2024-03-08T14:31:00", k20240308At143100},
      {"  2024-03-08T14:31:00ZZ \n", k20240308At143100},
      {"2024-03-08T14:31:00.", k20240308At143100},
      {"2024-03-08T23:59:60Z", 1709942400},  // a leap second reads as the next midnight
      {"1969-12-31T23:59:59Z", -1},
      {"1970-01-01T00:00:00Z", 0},
      // The day is not checked against the month: February 30 runs on into March.
      {"2023-02-30T00:00:00Z", 1677715200},
      {"2024-03-08 14:31:00Z", std::nullopt},
      {"2024-03-08T14:31:00+00:00", std::nullopt},
      {"2024-03-08T14:31:00-05:00", std::nullopt},
      {"2024-03-08T14:31+0000", std::nullopt},
      {"2024-03-08T14", std::nullopt},
      {"2024-03-08T14:31:00:00", std::nullopt},
      {"2024-03T14:31:00", std::nullopt},
      {"2024-03-08-01T14:31:00", std::nullopt},
      {"2024-13-08T14:31:00", std::nullopt},
      {"2024-00-08T14:31:00", std::nullopt},
      {"2024-03-32T14:31:00", std::nullopt},
      {"2024-03-00T14:31:00", std::nullopt},
      {"2024-03-08T24:00:00", std::nullopt},
      {"2024-03-08T14:60:00", std::nullopt},
      {"2024-03-08T14:31:61", std::nullopt},
      {"2024-03-08T14:31:.5", std::nullopt},
      {"2024-+3-08T14:31:00", std::nullopt},
      {"2024-03-08T14: 31:00", std::nullopt},
      {"x024-03-08T14:31:00", std::nullopt},
      {"99999999-01-01T00:00:00Z", std::nullopt},
      {"", std::nullopt},
      {"T", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utc_seconds_from_iso(c.text), c.seconds) << c.text;
  }
}

// Winter is UTC-5 and summer is UTC-4. Minutes are truncated, so 01:59:59 becomes minute 119. At
// 07:00 UTC on the spring day the clock jumps from 01:59 to 03:00. On the autumn day, 06:00 UTC
// reads as 01:00 again, so the 01:xx hour occurs twice. Instant 0 is 19:00 of day -1 in winter
// time.
TEST(EasternFromUtcSeconds, FollowsTheDaylightSavingSwitches) {
  const struct {
    std::int64_t seconds;
    Timestamp eastern;
    const char* what;
  } cases[] = {
      {k20240308At143100, {k20240308, 9 * 60 + 31}, "2024-03-08 14:31 UTC, winter"},
      {1710080400, {k20240310, 10 * 60 + 20}, "2024-03-10 14:20 UTC, after the spring switch"},
      {1710053999, {k20240310, 1 * 60 + 59}, "2024-03-10 06:59:59 UTC, last winter second"},
      {1710054000, {k20240310, 3 * 60}, "2024-03-10 07:00 UTC, first summer second"},
      {1730613599, {k20241103, 1 * 60 + 59}, "2024-11-03 05:59:59 UTC, last summer second"},
      {1730613600, {k20241103, 1 * 60}, "2024-11-03 06:00 UTC, first winter second"},
      {1699021800, {k20231103, 10 * 60 + 30}, "2023-11-03 14:30 UTC, summer"},
      {1699281000, {k20231106, 9 * 60 + 30}, "2023-11-06 14:30 UTC, winter"},
      {1709960399, {k20240308, 23 * 60 + 59}, "2024-03-09 04:59:59 UTC, the day before"},
      {1709960400, {k20240308 + 1, 0}, "2024-03-09 05:00 UTC, Eastern midnight"},
      {0, {-1, 19 * 60}, "1970-01-01 00:00 UTC"},
      {-3601, {-1, 17 * 60 + 59}, "1969-12-31 22:59:59 UTC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eastern_from_utc_seconds(c.seconds), c.eastern) << c.what;
  }
}

// Results clamp at the ends of the covered years. 2^62 already gives the same Timestamp as the
// int64 maximum. Minute 18 * 60 + 59 at the top is 23:59 UTC shifted back five hours.
TEST(EasternFromUtcSeconds, InstantsBeyondTheCoveredYearsSaturate) {
  const Timestamp first = eastern_from_utc_seconds(std::numeric_limits<std::int64_t>::min());
  const Timestamp last = eastern_from_utc_seconds(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(first.minute_et, 0);
  EXPECT_EQ(last.minute_et, 18 * 60 + 59);  // 23:59 UTC on a winter day
  EXPECT_LT(first.date, -1'800'000'000);
  EXPECT_GT(last.date, 1'800'000'000);
  EXPECT_EQ(eastern_from_utc_seconds(std::int64_t{1} << 62), last);
}

// The text is the last summer second of the autumn switch, so it must read as 01:59 on 2024-11-03,
// matching the conversion table above.
TEST(EasternRoundTrip, IsoTextAndEasternAgree) {
  const std::optional<std::int64_t> seconds = utc_seconds_from_iso("2024-11-03T05:59:59Z");
  ASSERT_TRUE(seconds);
  EXPECT_EQ(eastern_from_utc_seconds(*seconds), (Timestamp{k20241103, 1 * 60 + 59}));
}

// The input is Eastern wall-clock seconds counted as day * 86400 + seconds of day. Worked: the
// skipped 02:30 on the spring day takes the winter offset, giving 07:30 UTC (1710055800). The
// repeated autumn hour reads as summer time: 01:59:59 plus 4 hours is 1730613599. 02:00 onward
// takes winter time: 1730599200 + 18000 = 1730617200. Days before 1970 use the winter offset.
TEST(UtcSecondsFromEastern, FollowsTheLocalSwitchTimes) {
  constexpr std::int64_t kDay = 86400;
  const struct {
    std::int64_t local;
    std::int64_t utc;
    const char* what;
  } cases[] = {
      {k20240308 * kDay, 1709874000, "2024-03-08 00:00, winter: 05:00 UTC"},
      {k20240310 * kDay, 1710046800, "2024-03-10 00:00, the spring change day: 05:00 UTC"},
      {(k20240310 + 1) * kDay, 1710129600, "2024-03-11 00:00, summer: 04:00 UTC"},
      {k20240310 * kDay + 2 * 3600 - 1, 1710053999, "2024-03-10 01:59:59, last winter second"},
      {k20240310 * kDay + 3 * 3600, 1710054000, "2024-03-10 03:00, first summer second"},
      {k20240310 * kDay + 2 * 3600 + 1800, 1710055800, "2024-03-10 02:30, skipped: winter"},
      {k20241103 * kDay, 1730606400, "2024-11-03 00:00, the autumn change day: 04:00 UTC"},
      {k20241103 * kDay + 2 * 3600 - 1, 1730613599, "2024-11-03 01:59:59, summer"},
      {k20241103 * kDay + 2 * 3600, 1730617200, "2024-11-03 02:00, winter"},
      {(k20241103 + 1) * kDay, 1730696400, "2024-11-04 00:00, winter: 05:00 UTC"},
      {-kDay, 18000 - kDay, "1969-12-31 00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utc_seconds_from_eastern(c.local), c.utc) << c.what;
  }
}

// The walk starts 70 days before 2024-03-08 and covers 366 days, so both 2024 switches fall inside
// it. The repeated autumn hour round-trips because the summer reading is taken.
TEST(UtcSecondsFromEastern, IsTheInverseOfEasternFromUtcSecondsOverAYear) {
  const std::int64_t first = std::int64_t{k20240308 - 70} * 1440;
  for (std::int64_t minute = first; minute < first + 366 * 1440; ++minute) {
    // Each local minute goes to UTC and back. Only minutes of the skipped spring hour come back
    // changed.
    const Timestamp local = eastern_from_utc_seconds(utc_seconds_from_eastern(minute * 60));
    // Only the skipped spring hour has no instant of its own (it reads as summer time).
    if (local != Timestamp{static_cast<engine::market::DayNumber>(minute / 1440),
                           static_cast<engine::market::MinuteOfDay>(minute % 1440)}) {
      // A skipped 02:xx minute, read with the winter offset, lands an hour later as 03:xx summer
      // time.
      EXPECT_EQ(local.date, k20240310) << minute;
      EXPECT_EQ(local.minute_et / 60, 3) << minute;
    }
  }
}

// The same clamping as the other direction: 2^62 already saturates, and the extremes lie beyond
// 1.8 billion days from 1970.
TEST(UtcSecondsFromEastern, TimesBeyondTheCoveredYearsSaturate) {
  const std::int64_t first = utc_seconds_from_eastern(std::numeric_limits<std::int64_t>::min());
  const std::int64_t last = utc_seconds_from_eastern(std::numeric_limits<std::int64_t>::max());
  EXPECT_LT(first, std::int64_t{-1'800'000'000} * 86400);
  EXPECT_GT(last, std::int64_t{1'800'000'000} * 86400);
  EXPECT_EQ(utc_seconds_from_eastern(std::int64_t{1} << 62), last);
}

}  // namespace
}  // namespace databento::eastern
