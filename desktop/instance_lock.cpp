#include "desktop/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/os/os_error.h"

namespace quandrel_lib {
namespace {

std::optional<pid_t> holder(int fd) {
  char text[32] = {};
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

std::string os_failure(const std::string& what, const std::filesystem::path& file) {
  return what + " " + file.string() + ": " + platform::os::error_text(errno);
}

}  // namespace

std::expected<InstanceLock, std::string> InstanceLock::take(
    const std::filesystem::path& file, std::chrono::milliseconds wait_for_parent) {
  std::error_code ec;
  if (!std::filesystem::exists(file.parent_path(), ec)) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!ec)
      std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(os_failure("cannot open the lock file", file));
  auto deadline = std::chrono::steady_clock::now() + wait_for_parent;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      std::string failure = os_failure("cannot lock", file);
      close(fd);
      return std::unexpected(failure);
    }
    auto pid = holder(fd);
    if (!(pid && *pid == getppid() && std::chrono::steady_clock::now() < deadline)) {
      close(fd);
      return std::unexpected("Quandrel is already running" +
                             (pid ? " (process " + std::to_string(*pid) + ")" : std::string()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    std::string failure = os_failure("cannot write the lock file", file);
    close(fd);
    return std::unexpected(failure);
  }
  return InstanceLock(fd);
}

bool InstanceLock::held_by_parent(const std::filesystem::path& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  auto pid = holder(fd);
  close(fd);
  return held && pid && *pid == getppid();
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace quandrel_lib
