#include "store/series_key.h"

#include <algorithm>

namespace store {

namespace {

bool is_option_root(const std::string& root) {
  return !root.empty() && root.size() <= 16 && std::ranges::all_of(root, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// The civil date of a day number as year x 10000 + month x 100 + day, by the inverse of
// the calendar's days_from_civil (eras of 400 years, March-based years).
std::int64_t yyyymmdd_of(engine::market::DayNumber day) {
  const std::int64_t z = std::int64_t{day} + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return y * 10000 + m * 100 + d;
}

}  // namespace

std::expected<std::filesystem::path, StoreError> SeriesKey::dir(
    const std::filesystem::path& root) const {
  if (!is_option_root(option_root)) {
    return std::unexpected(
        KeyError{platform::json::to_text(option_root) + " is not an option root"});
  }
  return root / "chains" / option_root / (std::to_string(interval_minutes) + "m");
}

std::string day_file_name(engine::market::DayNumber day) {
  return std::to_string(yyyymmdd_of(day)) + ".parquet";
}

}  // namespace store
