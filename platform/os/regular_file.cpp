/*
 * Implements the owning descriptor wrapper and open_regular_file. open_regular_file opens the path
 * without blocking, then checks the type of the open descriptor, so a FIFO or device is refused
 * before any read.
 */
#include "platform/os/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace platform::os {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first. release then leaves `other` at -1, so its
    // destructor closes nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::release() { return std::exchange(fd_, -1); }

std::expected<RegularFile, int> open_regular_file(const std::filesystem::path& path) {
  // The descriptor is owned from the start, so every early error return below closes it.
  RegularFile file{FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), {}};
  if (file.fd.get() < 0) return std::unexpected(errno);
  if (::fstat(file.fd.get(), &file.info) != 0) return std::unexpected(errno);
  // A directory opens read-only without error, so only the fstat result can tell it apart.
  if (S_ISDIR(file.info.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(file.info.st_mode)) return std::unexpected(EINVAL);
  return file;
}

}  // namespace platform::os
