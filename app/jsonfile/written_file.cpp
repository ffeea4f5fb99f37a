/*
 * Implements WrittenFile as thin loops over write, fsync and close on one owned descriptor,
 * turning each errno into the system's text. An fd_ of -1 marks a descriptor already given up.
 */
#include "app/jsonfile/written_file.h"

#include <errno.h>
#include <unistd.h>

#include "platform/os/os_error.h"

namespace quandrel_lib::jsonfile {

WrittenFile::~WrittenFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> WrittenFile::write_all(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::os::error_text(errno));
    }
    // Without this, a zero return would loop forever without progress.
    if (n == 0) return std::unexpected(std::string("failed to write whole buffer"));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> WrittenFile::sync() {
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return std::unexpected(platform::os::error_text(errno));
  }
  return {};
}

std::expected<void, std::string> WrittenFile::close() {
  const int fd = fd_;
  // Cleared before closing, so the destructor never closes the same number a second time.
  fd_ = -1;
  // Linux releases the descriptor even when close fails, so it is never retried.
  if (::close(fd) != 0) return std::unexpected(platform::os::error_text(errno));
  return {};
}

}  // namespace quandrel_lib::jsonfile
