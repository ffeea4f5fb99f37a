/*
 * Builds and finds the day-file paths of a series: day_path and day_paths join the key's directory
 * with each day's file name without touching disk, while day_files lists the directory, keeps only
 * names that parse to a day inside the window, and sorts them by day.
 */
#include "store/store.h"

#include <algorithm>

#include "store/series_files.h"

namespace store {

std::expected<std::filesystem::path, StoreError> Store::day_path(
    const SeriesKey& key, engine::market::DayNumber day) const {
  auto dir = key.dir(root_);
  if (!dir) return std::unexpected(std::move(dir.error()));
  return *dir / day_file_name(day);
}

std::expected<std::vector<DayPath>, StoreError> Store::day_paths(
    const SeriesKey& key, engine::market::DayNumber first, engine::market::DayNumber last) const {
  auto dir = key.dir(root_);
  if (!dir) return std::unexpected(std::move(dir.error()));
  std::vector<DayPath> days;
  if (first > last) return days;
  // The difference is taken in 64 bits because the widest window, lowest to highest 32-bit day,
  // holds 2^32 days.
  days.reserve(static_cast<std::size_t>(std::int64_t{last} - first + 1));
  // A 64-bit counter lets the loop end when last is the highest day number instead of wrapping.
  for (std::int64_t d = first; d <= last; ++d) {
    const auto day = static_cast<engine::market::DayNumber>(d);
    days.push_back({day, *dir / day_file_name(day)});
  }
  return days;
}

std::expected<std::vector<DayPath>, StoreError> Store::day_files(
    const SeriesKey& key, engine::market::DayNumber first, engine::market::DayNumber last) const {
  // What the listing allocates is the series folder's, should memory run short; its path,
  // the cache's.
  auto dir = memory_guarded(root_, [&] { return key.dir(root_); });
  if (!dir) return std::unexpected(std::move(dir.error()));
  return memory_guarded(*dir, [&]() -> std::expected<std::vector<DayPath>, StoreError> {
    std::vector<DayPath> days;
    if (first > last) return days;
    auto names = settled_names(*dir, [&](const std::string& name) {
      const auto day = day_of_file_name(name);
      return day && *day >= first && *day <= last;
    });
    if (!names) return std::unexpected(std::move(names.error()));
    for (const std::string& name : *names) {
      const auto day = day_of_file_name(name);
      if (day && *day >= first && *day <= last) days.push_back({*day, *dir / name});
    }
    // Listing order follows the directory, so days are sorted ascending here.
    std::ranges::sort(days, {}, &DayPath::day);
    return days;
  });
}

}  // namespace store
