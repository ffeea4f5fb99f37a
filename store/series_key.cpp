#include "store/series_key.h"

#include <algorithm>

#include "engine/market/calendar.h"

namespace store {

namespace {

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
        KeyError{platform::json::to_text(option_root) + " is not an option root"});
  }
  return root / "chains" / option_root / (std::to_string(interval_minutes) + "m");
}

std::string day_file_name(engine::market::DayNumber day) {
  return std::to_string(engine::market::yyyymmdd_of(day)) + ".parquet";
}

}  // namespace store
