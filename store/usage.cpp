// The usage report: what the cache holds, series by series.
#include <sys/stat.h>

#include <algorithm>

#include "store/day/day_file.h"
#include "store/series_files.h"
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

// The day files of one series directory that count (usable, or of an earlier format), in
// no particular order.
std::expected<std::vector<Kept>, StoreError> usable_files(const std::filesystem::path& dir) {
  std::vector<Kept> kept;
  auto names = settled_names(dir, [](const std::string&) { return true; });
  if (!names) return std::unexpected(std::move(names.error()));
  for (const std::string& name : *names) {
    if (!is_day_file_name(name)) continue;
    const std::filesystem::path path = dir / name;
    struct stat info;
    const std::uint64_t bytes =
        ::lstat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    // A day of an earlier format counts until a load replaces it, and Clear removes it.
    auto opened = day::open(path, day::Formats::Earlier);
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

// The usage report of the cache under `root`.
std::expected<std::vector<SeriesUsage>, StoreError> usage_report(
    const std::filesystem::path& root) {
  auto roots = subdirectories(root / "chains");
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

}  // namespace

std::expected<std::vector<SeriesUsage>, StoreError> Store::usage() const {
  // Each file answers memory running short for itself (day::open); what the report itself
  // allocates is the cache's.
  return memory_guarded(root_, [&] { return usage_report(root_); });
}

}  // namespace store
