// The usage report: what the cache holds, series by series.
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

#include "store/day/day_file.h"
#include "store/directory_listing.h"
#include "store/store.h"
#include "store/subdirectories.h"

namespace store {

namespace {

struct Kept {
  day::DayMeta meta;
  std::uint64_t bytes;
};

bool is_day_file_name(const std::string& name) {
  // The extension is what follows the last dot, unless that dot starts the name.
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 &&
         name.compare(dot, std::string::npos, ".parquet") == 0;
}

// The names in a series directory; none when it is gone (cleared since it was listed).
std::expected<std::vector<std::string>, StoreError> names_in(const std::filesystem::path& dir) {
  auto names = list_names(dir);
  if (!names && names.error() == ENOENT) return std::vector<std::string>{};
  if (!names) return std::unexpected(StoreError::io(dir, names.error()));
  return std::move(*names);
}

// The names in a series directory, after settling what a killed discard left aside. A
// leftover that cannot be settled beside its day's own file is left to the open of that
// day, for which it stands in the way of no usable day.
std::expected<std::vector<std::string>, StoreError> settled_names(
    const std::filesystem::path& dir) {
  auto names = names_in(dir);
  if (!names || std::ranges::none_of(*names, day::is_leftover_name)) return names;
  for (const std::string& name : *names) {
    if (!day::is_leftover_name(name)) continue;
    auto settled = day::settle_leftover(dir / name);
    if (settled) continue;
    const std::string day_name = day::leftover_day(dir / name).filename().string();
    if (std::ranges::find(*names, day_name) == names->end()) {
      return std::unexpected(std::move(settled.error()));
    }
  }
  return names_in(dir);  // a day put back is listed now
}

// The usable day files of one series directory, in no particular order.
std::expected<std::vector<Kept>, StoreError> usable_files(const std::filesystem::path& dir) {
  std::vector<Kept> kept;
  auto names = settled_names(dir);
  if (!names) return std::unexpected(std::move(names.error()));
  for (const std::string& name : *names) {
    if (!is_day_file_name(name)) continue;
    const std::filesystem::path path = dir / name;
    struct stat info;
    const std::uint64_t bytes =
        ::lstat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    auto opened = day::open(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    if (*opened) kept.push_back({std::move((*opened)->meta), bytes});
  }
  return kept;
}

SeriesUsage summarise(std::vector<Kept> kept) {
  std::ranges::stable_sort(kept, {}, [](const Kept& k) { return k.meta.date; });
  SeriesUsage u;
  u.key = {kept.front().meta.option_root, kept.front().meta.interval_minutes};
  u.underlying = kept.front().meta.underlying;
  u.days = kept.size();
  for (const Kept& k : kept) {
    u.bars += k.meta.bars;
    u.quotes += k.meta.quotes;
    u.bytes += k.bytes;
    if (k.meta.bars == 0) continue;
    ++u.trading_days;
    if (!u.first) u.first = k.meta.date;
    u.last = k.meta.date;
  }
  return u;
}

}  // namespace

std::expected<std::vector<SeriesUsage>, StoreError> Store::usage() const {
  auto roots = subdirectories(root_ / "chains");
  if (!roots) return std::unexpected(std::move(roots.error()));
  std::vector<SeriesUsage> report;
  for (const std::filesystem::path& root_dir : *roots) {
    auto series = subdirectories(root_dir);
    if (!series) return std::unexpected(std::move(series.error()));
    for (const std::filesystem::path& dir : *series) {
      auto kept = usable_files(dir);
      if (!kept) return std::unexpected(std::move(kept.error()));
      if (!kept->empty()) report.push_back(summarise(std::move(*kept)));
    }
  }
  std::ranges::stable_sort(report, {}, &SeriesUsage::key);
  return report;
}

}  // namespace store
