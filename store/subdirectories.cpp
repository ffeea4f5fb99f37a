/*
 * Lists a directory's names, keeps each entry that stat reports as a directory, joins it to the
 * directory and sorts the full paths. A missing directory gives an empty list; any other listing
 * failure becomes an io error naming the directory.
 */
#include "store/subdirectories.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

#include "store/directory_listing.h"

namespace store {

std::expected<std::vector<std::filesystem::path>, StoreError> subdirectories(
    const std::filesystem::path& directory) {
  auto names = list_names(directory);
  if (!names) {
    if (names.error() == ENOENT) return std::vector<std::filesystem::path>{};
    return std::unexpected(StoreError::io(directory, names.error()));
  }
  std::vector<std::filesystem::path> dirs;
  for (const std::string& name : *names) {
    std::filesystem::path path = directory / name;
    // An entry whose stat fails, such as one removed after listing or a dangling link, is skipped
    // rather than reported.
    struct stat info;
    // stat, not lstat: a link to a directory is listed like one.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) dirs.push_back(std::move(path));
  }
  std::ranges::stable_sort(dirs);
  return dirs;
}

}  // namespace store
