/*
 * Takes exclusive flock locks on lock files. take opens the file, creating it if needed, and
 * checks that it is a regular file. Only then does it lock, and it hands back the descriptor
 * inside a FileLock, so the lock lasts while that object does.
 */
#include "platform/os/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace platform::os {

std::expected<void, int> lock_exclusive(int fd, IfHeld if_held) {
  const int operation = if_held == IfHeld::wait ? LOCK_EX : LOCK_EX | LOCK_NB;
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  return {};
}

std::expected<FileLock, int> FileLock::take(const std::filesystem::path& path, IfHeld if_held) {
  FileDescriptor fd(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (fd.get() < 0) return std::unexpected(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno);
  if (!S_ISREG(info.st_mode)) return std::unexpected(EINVAL);
  if (auto locked = lock_exclusive(fd.get(), if_held); !locked) {
    return std::unexpected(locked.error());
  }
  return FileLock(std::move(fd));
}

}  // namespace platform::os
