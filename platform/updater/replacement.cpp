#include "platform/updater/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/os/os_error.h"

namespace platform::updater {

namespace {

std::string cannot(std::string_view what, const std::filesystem::path& path, int errnum) {
  return "cannot " + std::string(what) + " " + path.string() + ": " +
         platform::os::error_text(errnum);
}

}  // namespace

std::expected<Replacement, std::string> Replacement::begin(const std::filesystem::path& installed) {
  const std::filesystem::path folder = installed.parent_path();
  std::string pattern =
      (folder / ("." + installed.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return std::unexpected(cannot("create a file in", folder, errno));
  return Replacement(installed, pattern, fd);
}

Replacement::Replacement(Replacement&& other) noexcept
    : installed_(std::move(other.installed_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)) {}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
  fd_ = -1;
}

std::expected<void, std::string> Replacement::write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(cannot("write", temporary_, errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> Replacement::commit() {
  if (::fsync(fd_) != 0) return std::unexpected(cannot("flush", temporary_, errno));
  if (::fchmod(fd_, 0755) != 0)
    return std::unexpected(cannot("make executable", temporary_, errno));
  if (::rename(temporary_.c_str(), installed_.c_str()) != 0)
    return std::unexpected(cannot("replace", installed_, errno));
  ::close(fd_);
  fd_ = -1;
  // The new program is in place. Flushing the folder makes the rename survive a crash;
  // should that flush fail, the program is replaced all the same, and saying otherwise
  // would tell the user that nothing was installed.
  const int dir = ::open(installed_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace platform::updater
