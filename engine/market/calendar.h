// Day numbers from calendar dates, the weekday test and time to expiry.
//
// The whole system counts days as signed 32-bit day numbers since 1970-01-01 and measures
// an option's life to 16:00 US Eastern of its expiry day in calendar minutes over a 365-day
// year. There is no holiday calendar: Good Friday is known only to move the expiry of the
// options listed on the Saturday after it (thetadata/expiration.h). Everything here is plain value
// computation: no allocation, no shared state, callable from any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/market/timestamp.h"

namespace engine::market {

// 16:00 Eastern: the end of the regular session and the moment an option's life ends on
// its expiry day (PM-settled options trade until then).
inline constexpr MinuteOfDay kSessionEndMinute = 960;
// 09:30 Eastern: the first bar of the regular session (and of every synthetic day).
inline constexpr MinuteOfDay kSessionStartMinute = 570;
inline constexpr std::int64_t kMinutesPerDay = 1440;
// The length of a year for time to expiry and for annual growth rates.
inline constexpr std::int64_t kDaysPerYear = 365;

// The day number of a proleptic Gregorian date. Nothing is validated: a month outside
// 1..12 or a day past the month's end runs on arithmetically (April 31 is May 1). A date
// whose day number leaves the 32-bit range wraps around.
DayNumber days_from_civil(std::int32_t year, std::uint32_t month, std::uint32_t day);

// A proleptic Gregorian date.
struct CivilDate {
  std::int64_t year;
  std::uint32_t month;  // 1..12
  std::uint32_t day;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The date of a day number: the inverse of days_from_civil. The day is taken in 64 bits
// so that a day plus a horizon (d + max_dte) needs no narrowing first.
CivilDate civil_from_days(std::int64_t day);

// The date of a day number as the decimal integer year x 10000 + month x 100 + day
// (20240105), the form of the cache's file names and the terminal's requests.
std::int64_t yyyymmdd_of(std::int64_t day);

// The day number of a date written as the decimal integer YYYYMMDD (20240229), or nothing
// when the month is outside 1..12 or the day outside 1..31. The day is not checked against
// the month's length: 20230230 is 2023-03-02. Every negative value answers nothing.
std::optional<DayNumber> date_from_yyyymmdd(std::int32_t value);

// The day of the week: 0 for Sunday to 6 for Saturday. Day 0 (1970-01-01) is a Thursday.
// In 64 bits, so that a day plus a horizon needs no narrowing first.
int day_of_week(std::int64_t day);

// True for Monday to Friday.
bool is_weekday(DayNumber day);

// The day of Easter Sunday in a year of the proleptic Gregorian calendar, by the Gregorian
// computus (the anonymous Gregorian algorithm, as Meeus gives it): March 22 to April 25.
// In 64 bits, like the day a horizon reaches.
std::int64_t easter_sunday(std::int64_t year);

// Good Friday, two days before Easter Sunday: the one weekday in spring that the US
// exchanges close (the only holiday the system knows of, for the expiry of options whose
// last trading day it moves; see thetadata/expiration.h).
std::int64_t good_friday(std::int64_t year);

// Years from minute `minute` of day `today` to 16:00 of day `expiry`:
// ((expiry - today) x 1440 - minute + 960) / 1440 / 365. Negative once that moment has
// passed; callers that need "at least 0" clamp. Day differences are taken in 64 bits, so
// any two day numbers give the exact minute count.
double years_to_expiry(DayNumber today, MinuteOfDay minute, DayNumber expiry);

}  // namespace engine::market
