#include "databento/eastern.h"

#include <algorithm>
#include <array>

#include "databento/floor_div.h"
#include "databento/text.h"
#include "engine/market/calendar.h"

namespace databento::eastern {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSummerOffset = 4 * 3600;
constexpr std::int64_t kWinterOffset = 5 * 3600;

std::int64_t day_of(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return engine::market::days_from_civil(year, month, day);
}

// REQUIRES: the day lies within [kMinYear, kMaxYear].
std::int32_t year_of_day(std::int64_t day) {
  // 146097 days make 400 Gregorian years; the estimate is off by at most one year.
  auto year = static_cast<std::int32_t>(floor_div(day * 400, 146097) + 1970);
  while (day_of(year, 1, 1) > day) --year;
  while (day_of(year + 1, 1, 1) <= day) ++year;
  return year;
}

// The first Sunday on or after the given date of the year (1970-01-01 was a Thursday, so
// (d + 4) mod 7 is the weekday with 0 for Sunday).
std::int64_t sunday_on_or_after(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  const std::int64_t d = day_of(year, month, day);
  return d + floor_mod(7 - floor_mod(d + 4, 7), 7);
}

// A piece of an ISO date or time: decimal digits only, within [low, high].
std::optional<std::int64_t> field(std::string_view text, std::int64_t low, std::int64_t high) {
  const std::optional<std::int64_t> value = parse_digits(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// The pieces of the text between separators; nothing when there are more than N.
template <std::size_t N>
std::optional<std::size_t> split(std::string_view text, char separator,
                                 std::array<std::string_view, N>& pieces) {
  std::size_t count = 0;
  while (count < N) {
    const std::size_t at = text.find(separator);
    pieces[count++] = text.substr(0, at);
    if (at == std::string_view::npos) return count;
    text.remove_prefix(at + 1);
  }
  return std::nullopt;
}

// The last second of the covered years.
std::int64_t last_second() {
  static const std::int64_t kLast = (day_of(kMaxYear, 12, 31) + 1) * kSecondsPerDay - 1;
  return kLast;
}

// Whether `seconds`, on a clock (UTC or Eastern local) on which daylight saving time starts
// at `start_hour` of the second Sunday of March and ends at `end_hour` of the first Sunday
// of November, lies in daylight saving time. REQUIRES: within the covered years.
bool in_summer(std::int64_t seconds, std::int64_t start_hour, std::int64_t end_hour) {
  const std::int32_t year = year_of_day(floor_div(seconds, kSecondsPerDay));
  const std::int64_t start = sunday_on_or_after(year, 3, 8) * kSecondsPerDay + start_hour * 3600;
  const std::int64_t end = sunday_on_or_after(year, 11, 1) * kSecondsPerDay + end_hour * 3600;
  return start <= seconds && seconds < end;
}

}  // namespace

std::optional<std::int64_t> utc_seconds_from_iso(std::string_view text) {
  text = trim(text);
  while (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  const std::size_t t = text.find('T');
  if (t == std::string_view::npos) return std::nullopt;

  std::array<std::string_view, 3> date;
  std::array<std::string_view, 3> time;
  const std::optional<std::size_t> date_count = split(text.substr(0, t), '-', date);
  const std::optional<std::size_t> time_count = split(text.substr(t + 1), ':', time);
  if (date_count != 3 || !time_count || *time_count < 2) return std::nullopt;

  const std::optional<std::int64_t> year = parse_decimal_i64(date[0]);
  const std::optional<std::int64_t> month = field(date[1], 1, 12);
  const std::optional<std::int64_t> day = field(date[2], 1, 31);
  const std::optional<std::int64_t> hour = field(time[0], 0, 23);
  const std::optional<std::int64_t> minute = field(time[1], 0, 59);
  std::optional<std::int64_t> second = 0;
  if (time_count == 3) {  // the fraction after a "." is dropped
    second = field(time[2].substr(0, time[2].find('.')), 0, 60);
  }
  if (!year || *year < kMinYear || *year > kMaxYear || !month || !day || !hour || !minute ||
      !second) {
    return std::nullopt;
  }
  const std::int64_t days =
      day_of(static_cast<std::int32_t>(*year), static_cast<std::uint32_t>(*month),
             static_cast<std::uint32_t>(*day));
  return days * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
}

engine::market::Timestamp eastern_from_utc_seconds(std::int64_t seconds) {
  // Clamped so that both the UTC day and the Eastern day stay within the covered years.
  static const std::int64_t kFirst = day_of(kMinYear, 1, 1) * kSecondsPerDay + kWinterOffset;
  seconds = std::clamp(seconds, kFirst, last_second());
  const std::int64_t local = seconds - (in_summer(seconds, 7, 6) ? kSummerOffset : kWinterOffset);

  return engine::market::Timestamp{
      .date = static_cast<engine::market::DayNumber>(floor_div(local, kSecondsPerDay)),
      .minute_et = static_cast<engine::market::MinuteOfDay>(floor_mod(local, kSecondsPerDay) / 60),
  };
}

std::int64_t utc_seconds_from_eastern(std::int64_t local_seconds) {
  static const std::int64_t kFirst = day_of(kMinYear, 1, 1) * kSecondsPerDay;
  local_seconds = std::clamp(local_seconds, kFirst, last_second());
  return local_seconds + (in_summer(local_seconds, 3, 2) ? kSummerOffset : kWinterOffset);
}

}  // namespace databento::eastern
