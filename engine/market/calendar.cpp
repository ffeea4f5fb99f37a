#include "engine/market/calendar.h"

namespace engine::market {

namespace {

// The day of a date in 64 bits, validating nothing (as days_from_civil). Eras of 400
// years start on March 1 so that the leap day ends the year.
std::int64_t civil_days(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t y = month < 3 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month < 3 ? month + 9 : month - 3;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Division and remainder rounding toward minus infinity, so that the computus runs on for
// years before 0 as the Gregorian cycle does.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

}  // namespace

DayNumber days_from_civil(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  // 64-bit arithmetic keeps the extreme years free of overflow; the final narrowing wraps.
  return static_cast<DayNumber>(civil_days(year, month, day));
}

CivilDate civil_from_days(std::int64_t day) {
  // The inverse of the above over the same eras; a floor division keeps negative days
  // right.
  const std::int64_t z = day + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t yyyymmdd_of(std::int64_t day) {
  const CivilDate c = civil_from_days(day);
  return c.year * 10000 + c.month * 100 + c.day;
}

std::optional<DayNumber> date_from_yyyymmdd(std::int32_t value) {
  const std::int32_t month = (value / 100) % 100;
  const std::int32_t day = value % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return days_from_civil(value / 10000, static_cast<std::uint32_t>(month),
                         static_cast<std::uint32_t>(day));
}

int day_of_week(std::int64_t day) { return static_cast<int>(((day + 4) % 7 + 7) % 7); }

bool is_weekday(DayNumber day) {
  const int weekday = day_of_week(day);
  return weekday >= 1 && weekday <= 5;
}

std::int64_t easter_sunday(std::int64_t year) {
  const std::int64_t golden = floor_mod(year, 19);  // the year's place in the lunar cycle
  const std::int64_t century = floor_div(year, 100);
  const std::int64_t of_century = floor_mod(year, 100);
  const std::int64_t leap_centuries = floor_div(century, 4);
  const std::int64_t century_rest = floor_mod(century, 4);
  const std::int64_t moon_shift = floor_div(century - floor_div(century + 8, 25) + 1, 3);
  // Days from March 21 to the paschal full moon, and from it to the Sunday after.
  const std::int64_t full_moon =
      floor_mod(19 * golden + century - leap_centuries - moon_shift + 15, 30);
  const std::int64_t to_sunday = floor_mod(
      32 + 2 * century_rest + 2 * floor_div(of_century, 4) - full_moon - floor_mod(of_century, 4),
      7);
  const std::int64_t late = floor_div(golden + 11 * full_moon + 22 * to_sunday, 451);
  const std::int64_t sum = full_moon + to_sunday - 7 * late + 114;
  return civil_days(year, sum / 31, sum % 31 + 1);
}

std::int64_t good_friday(std::int64_t year) { return easter_sunday(year) - 2; }

double years_to_expiry(DayNumber today, MinuteOfDay minute, DayNumber expiry) {
  const std::int64_t minutes =
      (static_cast<std::int64_t>(expiry) - today) * kMinutesPerDay - minute + kSessionEndMinute;
  return static_cast<double>(minutes) / static_cast<double>(kMinutesPerDay) /
         static_cast<double>(kDaysPerYear);
}

}  // namespace engine::market
