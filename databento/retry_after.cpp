#include "databento/retry_after.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "databento/floor_div.h"
#include "databento/text.h"
#include "engine/market/calendar.h"

namespace databento::retry_after {
namespace {

using std::chrono::milliseconds;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kLongestDelta = 365 * kSecondsPerDay;

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// A date's text read from left to right; every step consumes exactly what it names.
class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}

  bool take(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }

  // Exactly `count` digits.
  std::optional<int> digits(std::size_t count) {
    if (rest_.size() < count) return std::nullopt;
    const std::optional<std::int64_t> value = parse_digits(rest_.substr(0, count));
    if (!value) return std::nullopt;
    rest_.remove_prefix(count);
    return static_cast<int>(*value);
  }

  // One of `names`, by its place.
  template <std::size_t N>
  std::optional<int> one_of(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
      if (take(names[i])) return static_cast<int>(i);
    }
    return std::nullopt;
  }

  bool done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

struct Moment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "HH:MM:SS".
bool read_time(Reader& in, Moment& m) {
  const auto hour = in.digits(2);
  if (!hour || !in.take(":")) return false;
  const auto minute = in.digits(2);
  if (!minute || !in.take(":")) return false;
  const auto second = in.digits(2);
  if (!second) return false;
  m.hour = *hour;
  m.minute = *minute;
  m.second = *second;
  return true;
}

bool read_month(Reader& in, Moment& m) {
  const auto month = in.one_of(kMonths);
  if (!month) return false;
  m.month = *month + 1;
  return true;
}

// "<day name>, DD<separator>Mon<separator>YEAR HH:MM:SS GMT", the year of `year_digits`:
// "Fri, 08 Mar 2024 14:31:05 GMT" (IMF-fixdate) and "Friday, 08-Mar-24 14:31:05 GMT" (RFC
// 850, its year still without its century).
template <std::size_t N>
std::optional<Moment> gmt_date(std::string_view text, const std::array<std::string_view, N>& days,
                               std::string_view separator, std::size_t year_digits) {
  Reader in(text);
  Moment m;
  if (!in.one_of(days) || !in.take(", ")) return std::nullopt;
  const auto day = in.digits(2);
  if (!day || !in.take(separator) || !read_month(in, m) || !in.take(separator)) {
    return std::nullopt;
  }
  const auto year = in.digits(year_digits);
  if (!year || !in.take(" ") || !read_time(in, m) || !in.take(" GMT") || !in.done()) {
    return std::nullopt;
  }
  m.day = *day;
  m.year = *year;
  return m;
}

// The RFC 850 form, its year in the century that puts it at most 50 years after `now_year`.
std::optional<Moment> rfc850_date(std::string_view text, int now_year) {
  std::optional<Moment> m = gmt_date(text, kLongDays, "-", 2);
  if (!m) return std::nullopt;
  m->year += now_year - floor_mod(now_year, 100);
  if (m->year > now_year + 50) m->year -= 100;
  return m;
}

// "Fri Mar  8 14:31:05 2024" (a one-digit day after a space).
std::optional<Moment> asctime_date(std::string_view text) {
  Reader in(text);
  Moment m;
  if (!in.one_of(kDays) || !in.take(" ") || !read_month(in, m) || !in.take(" ")) {
    return std::nullopt;
  }
  std::optional<int> day = in.take(" ") ? in.digits(1) : in.digits(2);
  if (!day || !in.take(" ") || !read_time(in, m) || !in.take(" ")) return std::nullopt;
  const auto year = in.digits(4);
  if (!year || !in.done()) return std::nullopt;
  m.day = *day;
  m.year = *year;
  return m;
}

// Seconds since 1970-01-01 UTC, for a moment whose fields lie in their ranges (a leap
// second, 60, allowed).
std::optional<std::int64_t> utc_seconds(const Moment& m) {
  if (m.day < 1 || m.day > 31 || m.hour > 23 || m.minute > 59 || m.second > 60) {
    return std::nullopt;
  }
  const std::int64_t day = engine::market::days_from_civil(
      m.year, static_cast<std::uint32_t>(m.month), static_cast<std::uint32_t>(m.day));
  return day * kSecondsPerDay + m.hour * 3600 + m.minute * 60 + m.second;
}

}  // namespace

std::optional<milliseconds> wait(std::string_view value,
                                 std::chrono::system_clock::time_point now) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!value.empty() && std::ranges::all_of(value, is_digit)) {
    // Beyond 64 bits the value is more than a year all the same.
    const std::int64_t seconds = parse_digits(value).value_or(kLongestDelta);
    return std::chrono::seconds(std::min(seconds, kLongestDelta));
  }
  const auto now_ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch());
  const int now_year = static_cast<int>(
      engine::market::civil_from_days(floor_div(now_ms.count(), 1000 * kSecondsPerDay)).year);
  std::optional<Moment> moment = gmt_date(value, kDays, " ", 4);
  if (!moment) moment = rfc850_date(value, now_year);
  if (!moment) moment = asctime_date(value);
  if (!moment) return std::nullopt;
  const std::optional<std::int64_t> at = utc_seconds(*moment);
  if (!at) return std::nullopt;
  return std::max(milliseconds(*at * 1000) - now_ms, milliseconds(0));
}

}  // namespace databento::retry_after
