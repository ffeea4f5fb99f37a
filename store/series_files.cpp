#include "store/series_files.h"

#include <errno.h>

#include <algorithm>

#include "store/day/day_file.h"
#include "store/directory_listing.h"

namespace store {

namespace {

std::expected<std::vector<std::string>, StoreError> names_in(const std::filesystem::path& dir) {
  auto names = list_names(dir);
  if (!names && names.error() == ENOENT) return std::vector<std::string>{};
  if (!names) return std::unexpected(StoreError::io(dir, names.error()));
  return std::move(*names);
}

}  // namespace

std::expected<std::vector<std::string>, StoreError> settled_names(
    const std::filesystem::path& dir) {
  auto names = names_in(dir);
  if (!names || std::ranges::none_of(*names, day::is_leftover_name)) return names;
  for (const std::string& name : *names) {
    if (!day::is_leftover_name(name)) continue;
    auto settled = day::settle_leftover(dir / name);
    if (settled) continue;
    // One that cannot be settled beside its day's own file is left to the open of that
    // day, for which it stands in the way of no usable day.
    const std::string day_name = day::leftover_day(dir / name).filename().string();
    if (std::ranges::find(*names, day_name) == names->end()) {
      return std::unexpected(std::move(settled.error()));
    }
  }
  return names_in(dir);  // a day put back is listed now
}

}  // namespace store
