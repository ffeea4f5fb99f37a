#include "engine/market/calendar.h"

namespace engine::market {

DayNumber days_from_civil(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  // Eras of 400 years start on March 1 so that the leap day ends the year. 64-bit
  // arithmetic keeps the extreme years free of overflow; the final narrowing wraps.
  const std::int64_t y = month < 3 ? std::int64_t{year} - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month < 3 ? std::int64_t{month} + 9 : std::int64_t{month} - 3;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<DayNumber>(era * 146097 + doe - 719468);
}

std::optional<DayNumber> date_from_yyyymmdd(std::int32_t value) {
  const std::int32_t month = (value / 100) % 100;
  const std::int32_t day = value % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return days_from_civil(value / 10000, static_cast<std::uint32_t>(month),
                         static_cast<std::uint32_t>(day));
}

bool is_weekday(DayNumber day) {
  // 64 bits: day + 4 must not overflow at the top of the range.
  const std::int64_t weekday = ((static_cast<std::int64_t>(day) + 4) % 7 + 7) % 7;
  return weekday >= 1 && weekday <= 5;
}

double years_to_expiry(DayNumber today, MinuteOfDay minute, DayNumber expiry) {
  const std::int64_t minutes =
      (static_cast<std::int64_t>(expiry) - today) * kMinutesPerDay - minute + kSessionEndMinute;
  return static_cast<double>(minutes) / static_cast<double>(kMinutesPerDay) /
         static_cast<double>(kDaysPerYear);
}

}  // namespace engine::market
