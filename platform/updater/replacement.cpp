#include "platform/updater/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "platform/os/file_lock.h"
#include "platform/os/os_error.h"
#include "platform/os/regular_file.h"

namespace platform::updater {

namespace {

std::string cannot(std::string_view what, const std::filesystem::path& path, int errnum) {
  return "cannot " + std::string(what) + " " + path.string() + ": " +
         platform::os::error_text(errnum);
}

// The start of the temporary files' names; mkostemp adds six letters and digits.
std::string temporary_prefix(const std::filesystem::path& installed) {
  return "." + installed.filename().string() + ".update-";
}
constexpr std::size_t kRandomLetters = 6;

// Removes the file `path` unless a live process holds its lock. The lock is held while
// the file is removed, and the name must still be the file locked, so a download that
// locks it only afterwards finds it gone (Replacement::begin) and nothing else is removed.
void remove_unless_held(const std::filesystem::path& path) {
  const platform::os::FileDescriptor fd(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat held {};
  if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return;
  if (!platform::os::lock_exclusive(fd.get(), platform::os::IfHeld::fail)) return;
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino) {
    return;
  }
  ::unlink(path.c_str());
}

}  // namespace

void sweep_leftovers(const std::filesystem::path& installed) {
  const std::string prefix = temporary_prefix(installed);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(installed.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.size() == prefix.size() + kRandomLetters) {
      remove_unless_held(it->path());
    }
  }
}

std::expected<Replacement, std::string> Replacement::begin(const std::filesystem::path& installed) {
  sweep_leftovers(installed);
  const std::filesystem::path folder = installed.parent_path();
  // A sweep of another process may lock and remove the new file before this one locks
  // it; another is made then (a few times at most: the names are random). On a file
  // system without locks no sweep can take the file either, and it goes on unlocked.
  for (int attempt = 1;; ++attempt) {
    std::string pattern =
        (folder / (temporary_prefix(installed) + std::string(kRandomLetters, 'X'))).string();
    platform::os::FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));  // mode 0600
    if (fd.get() < 0) return std::unexpected(cannot("create a file in", folder, errno));
    const auto locked = platform::os::lock_exclusive(fd.get(), platform::os::IfHeld::fail);
    struct stat info {};
    const bool swept = locked ? ::fstat(fd.get(), &info) == 0 && info.st_nlink == 0
                              : locked.error() == EWOULDBLOCK;
    if (!swept) return Replacement(installed, pattern, fd.release());
    if (attempt == 3) return std::unexpected(cannot("create a file in", folder, EWOULDBLOCK));
  }
}

Replacement::Replacement(Replacement&& other) noexcept
    : installed_(std::move(other.installed_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)) {}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  if (fd_ < 0) return;
  ::unlink(temporary_.c_str());  // still locked, so no sweep takes it meanwhile
  ::close(fd_);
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
