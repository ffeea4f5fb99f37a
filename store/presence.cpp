// Which days of a window a series holds for a need.
#include "platform/pool/pool.h"
#include "store/day/day_file.h"
#include "store/store.h"

namespace store {

std::expected<bool, StoreError> Store::day_hits(const std::filesystem::path& path,
                                                engine::market::DayNumber day,
                                                const Need& need) const {
  auto opened = day::open(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (!*opened) return false;
  const Coverage& c = (*opened)->meta.coverage;
  // The horizon sum wraps like the 32-bit day numbers it is made of.
  const auto horizon =
      static_cast<engine::market::DayNumber>(static_cast<std::uint32_t>(day) + need.max_dte);
  return c.expiry_horizon >= horizon && c.session_start_minute <= need.session_start_minute &&
         c.session_end_minute >= need.session_end_minute;
}

std::expected<std::vector<DayRange>, StoreError> Store::missing_ranges(
    const SeriesKey& key, const Need& need, engine::market::DayNumber first,
    engine::market::DayNumber last) const {
  auto days = day_paths(key, first, last);
  if (!days) return std::unexpected(std::move(days.error()));
  auto hits = platform::pool::map(std::span<const DayPath>(*days),
                                  [&](const DayPath& d) { return day_hits(d.path, d.day, need); });
  if (!hits) return std::unexpected(std::move(hits.error()));
  std::vector<DayRange> missing;
  for (std::size_t i = 0; i < days->size(); ++i) {
    if ((*hits)[i]) continue;
    const engine::market::DayNumber d = (*days)[i].day;
    if (!missing.empty() && missing.back().last == d - 1) {
      missing.back().last = d;
    } else {
      missing.push_back({d, d});
    }
  }
  return missing;
}

}  // namespace store
