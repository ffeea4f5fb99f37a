// US Eastern time as Databento's answers and requests need it: UTC instants from ISO 8601
// text, the Eastern calendar day and minute of a UTC instant, and the UTC instant of an
// Eastern wall-clock time.
//
// Eastern time is UTC-4 from 07:00 UTC on the second Sunday of March until 06:00 UTC on the
// first Sunday of November, and UTC-5 otherwise, by the same rule in every year; no time
// zone database is consulted. Every function is pure and safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/market/timestamp.h"

namespace databento::eastern {

// The years these conversions cover, well within those whose day numbers fit 32 bits. No
// vendor time comes anywhere near either end.
inline constexpr std::int32_t kMinYear = -5'000'000;
inline constexpr std::int32_t kMaxYear = 5'000'000;

// Seconds since 1970-01-01 UTC of an ISO 8601 date-time such as "2024-03-08T14:31:00Z",
// "2024-03-08T14:31:00.123456789Z" (the fraction is dropped) or "2024-03-08T14:31Z".
// White space at both ends and any trailing "Z"s are ignored. The date is year-month-day
// (month 1 to 12, day 1 to 31, not checked against the month's length); the time is
// hour:minute with an optional :second (hour below 24, minute below 60, second below 61).
// Nothing for any other shape: no "T", a space in its place, a zone offset ("+00:00"), a
// part that is not decimal, a value out of range or a year outside [kMinYear, kMaxYear].
std::optional<std::int64_t> utc_seconds_from_iso(std::string_view text);

// The US Eastern calendar day and minute of day (0 to 1439) of an instant given in seconds
// since 1970-01-01 UTC. An instant outside the years [kMinYear, kMaxYear] is taken as the
// nearest instant inside them.
engine::market::Timestamp eastern_from_utc_seconds(std::int64_t seconds);

// The seconds since 1970-01-01 UTC of an Eastern wall-clock time, given as seconds of the
// same scale (day number x 86400 + seconds of the day, in 64 bits so that any day number
// and minute fit). Daylight saving time runs from 03:00 local time of the second Sunday of
// March to before 02:00 local time of the first Sunday of November, so local midnight is
// 05:00 UTC in winter and 04:00 UTC in summer, the midnight of either change day is still
// on the old offset, the hour skipped in spring counts as winter time and the hour repeated
// in autumn as summer time. A time outside the years [kMinYear, kMaxYear] is taken as the
// nearest time inside them.
std::int64_t utc_seconds_from_eastern(std::int64_t local_seconds);

}  // namespace databento::eastern
