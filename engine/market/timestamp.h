// The moment of a bar: a day number and a minute of that day in US Eastern time.
//
// A day number is a signed count of calendar days since 1970-01-01 (proleptic Gregorian,
// day 0 a Thursday); a minute of day counts minutes after midnight US Eastern (0 to 1439).
//
// JSON form: {"date": <day number>, "minute_et": <minute>}, members in that order, both
// required when read (trades and equity points carry their moments in it).
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

#include "platform/json/record.h"

namespace engine::market {

using DayNumber = std::int32_t;
using MinuteOfDay = std::uint16_t;

struct Timestamp {
  DayNumber date = 0;
  MinuteOfDay minute_et = 0;

  // By date, then minute.
  friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

constexpr auto json_declaration(std::type_identity<Timestamp>) {
  using namespace platform::json;
  return record<Timestamp>("struct Timestamp", required("date", &Timestamp::date),
                           required("minute_et", &Timestamp::minute_et));
}

}  // namespace engine::market
