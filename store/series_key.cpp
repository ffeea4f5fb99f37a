#include "store/series_key.h"

#include <algorithm>
#include <charconv>

#include "engine/market/calendar.h"
#include "platform/unicode/text.h"

namespace store {

namespace {

constexpr std::string_view kDayFileExtension = ".parquet";
// No day of the 32-bit range has a date number this far from 0 (its year has at most
// seven digits), so the arithmetic below stays clear of overflow.
constexpr std::int64_t kWidestDateNumber = 1'000'000'000'000;

bool is_option_root(const std::string& root) {
  return !root.empty() && root.size() <= 16 && std::ranges::all_of(root, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

std::expected<std::filesystem::path, StoreError> SeriesKey::dir(
    const std::filesystem::path& root) const {
  if (!is_option_root(option_root)) {
    return std::unexpected(
        KeyError{platform::json::to_text(platform::unicode::excerpt(option_root)) +
                 " is not an option root"});
  }
  return root / "chains" / option_root / (std::to_string(interval_minutes) + "m");
}

std::string day_file_name(engine::market::DayNumber day) {
  return std::to_string(engine::market::yyyymmdd_of(day)) + std::string(kDayFileExtension);
}

std::optional<engine::market::DayNumber> day_of_file_name(std::string_view name) {
  if (!name.ends_with(kDayFileExtension)) return std::nullopt;
  const std::string_view number = name.substr(0, name.size() - kDayFileExtension.size());
  std::int64_t value = 0;
  const auto [end, failure] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (failure != std::errc() || end != number.data() + number.size()) return std::nullopt;
  if (value < -kWidestDateNumber || value > kWidestDateNumber) return std::nullopt;
  // year x 10000 + month x 100 + day, with month x 100 + day in 101..1231: the year is the
  // floor of the quotient, also for the years before year 0.
  const std::int64_t rest = (value % 10000 + 10000) % 10000;
  const std::int64_t year = (value - rest) / 10000;
  const engine::market::DayNumber day = engine::market::days_from_civil(
      static_cast<std::int32_t>(year), static_cast<std::uint32_t>(rest / 100),
      static_cast<std::uint32_t>(rest % 100));
  // Only the name the day's own file has: this refuses impossible dates, which run on
  // arithmetically, and the years whose day numbers wrap.
  if (day_file_name(day) != name) return std::nullopt;
  return day;
}

}  // namespace store
