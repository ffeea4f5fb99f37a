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
  // Each day answers memory running short for its own file (day::open); what the listing
  // and the job allocate themselves is the series folder's, and its path the cache's.
  const auto dir = memory_guarded(root_, [&] { return key.dir(root_); });
  if (!dir) return std::unexpected(dir.error());
  return memory_guarded(*dir, [&]() -> std::expected<std::vector<DayRange>, StoreError> {
    auto files = day_files(key, first, last);
    if (!files) return std::unexpected(std::move(files.error()));
    auto hits = platform::pool::map(std::span<const DayPath>(*files), [&](const DayPath& d) {
      return day_hits(d.path, d.day, need);
    });
    if (!hits) return std::unexpected(std::move(hits.error()));
    // The gaps between the days present; 64 bits, since the day after the last is one more.
    std::vector<DayRange> missing;
    std::int64_t from = first;  // the first day not yet placed
    for (std::size_t i = 0; i < files->size(); ++i) {
      if (!(*hits)[i]) continue;
      const std::int64_t day = (*files)[i].day;
      if (from < day) {
        missing.push_back({static_cast<engine::market::DayNumber>(from),
                           static_cast<engine::market::DayNumber>(day - 1)});
      }
      from = day + 1;
    }
    if (from <= last) missing.push_back({static_cast<engine::market::DayNumber>(from), last});
    return missing;
  });
}

}  // namespace store
