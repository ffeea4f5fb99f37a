// The moment of a bar: a day number and a minute of that day in US Eastern time.
//
// A day number is a signed count of calendar days since 1970-01-01 (proleptic Gregorian,
// day 0 a Thursday); a minute of day counts minutes after midnight US Eastern (0 to 1439).
#pragma once

#include <compare>
#include <cstdint>

namespace engine::market {

using DayNumber = std::int32_t;
using MinuteOfDay = std::uint16_t;

struct Timestamp {
  DayNumber date = 0;
  MinuteOfDay minute_et = 0;

  // By date, then minute.
  friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

}  // namespace engine::market
