#include "store/directory_listing.h"

#include <dirent.h>
#include <errno.h>

#include <cstring>
#include <memory>

namespace store {

std::expected<std::vector<std::string>, int> list_names(const std::filesystem::path& directory) {
  // Closed on every way out, an allocation that fails among the names included.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
  if (dir == nullptr) return std::unexpected(errno);
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) return std::unexpected(errno);
  return names;
}

}  // namespace store
