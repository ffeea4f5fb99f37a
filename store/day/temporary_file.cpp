#include "store/day/temporary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "store/day/rename_into_place.h"

namespace store::day {

std::expected<TemporaryFile, int> TemporaryFile::create(std::filesystem::path path, mode_t mode) {
  // Nothing at the path is opened: what is there goes, whatever it is (a link, not what
  // it leads to), and the new file is made where nothing is.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(errno);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(errno);
  return TemporaryFile(std::move(path), fd);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::expected<void, int> TemporaryFile::move_onto(const std::filesystem::path& target) {
  auto moved = rename_into_place(path_, target);
  if (moved) path_.clear();
  return moved;
}

}  // namespace store::day
