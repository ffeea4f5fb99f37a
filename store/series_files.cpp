#include "store/series_files.h"

#include <errno.h>

#include <algorithm>

#include "store/day/day_file.h"
#include "store/day/discarding.h"
#include "store/day/temporary_file.h"
#include "store/directory_listing.h"

namespace store {

namespace {

std::expected<std::vector<std::string>, StoreError> names_in(const std::filesystem::path& dir) {
  std::expected<std::vector<std::string>, int> names;
  day::without_moves([&] { names = list_names(dir); });
  if (!names && names.error() == ENOENT) return std::vector<std::string>{};
  if (!names) return std::unexpected(StoreError::io(dir, names.error()));
  return std::move(*names);
}

}  // namespace

std::expected<std::vector<std::string>, StoreError> settled_names(
    const std::filesystem::path& dir, const std::function<bool(const std::string&)>& asked) {
  auto names = names_in(dir);
  if (!names) return names;
  bool settled_any = false;
  for (const std::string& name : *names) {
    // A temporary file that a writer killed on the way left behind goes once it is old and
    // unheld; a live writer's, in any process, stays.
    if (auto stem = day::temporary_stem(name, day::kWritingExtension)) {
      if (asked(std::string(*stem) + ".parquet")) day::sweep_leftover(dir / name);
      continue;
    }
    if (!day::is_leftover_name(name)) continue;
    const std::string day_name = day::leftover_day(dir / name).filename().string();
    if (!asked(day_name)) continue;
    auto settled = day::settle_leftover(dir / name);
    if (settled) {
      settled_any = true;
      continue;
    }
    // One that cannot be settled beside its day's own file is left to the open of that
    // day, for which it stands in the way of no usable day.
    if (std::ranges::find(*names, day_name) == names->end()) {
      return std::unexpected(std::move(settled.error()));
    }
  }
  if (settled_any) return names_in(dir);  // a day put back is listed now
  return names;
}

}  // namespace store
