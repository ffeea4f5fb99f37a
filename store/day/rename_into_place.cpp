/*
 * Moves a finished temporary file onto its target, retrying transient failures, and flushes a
 * directory so that such a rename lasts.
 */
#include "store/day/rename_into_place.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace store::day {

std::expected<void, int> rename_into_place(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
  // The pauses add up to 500 ms, and attempt 4 returns before sleeping, so the index never passes
  // 3.
  constexpr int kPausesMs[] = {50, 100, 150, 200};
  for (int attempt = 0;; ++attempt) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    // errno is saved before sleep_for can overwrite it.
    const int error = errno;
    if (error == ENOENT || attempt == 4) return std::unexpected(error);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPausesMs[attempt]));
  }
}

std::expected<void, int> sync_directory(const std::filesystem::path& dir) {
  // An empty `dir`, which is what a bare file name's parent_path() gives, stands for the current
  // directory.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  int error = 0;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) error = errno;
    break;
  }
  ::close(fd);
  if (error != 0) return std::unexpected(error);
  return {};
}

}  // namespace store::day
