#include "desktop/instance_lock.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/os/os_error.h"
#include "platform/os/regular_file.h"

namespace quandrel_lib {
namespace {

using platform::os::FileLock;
using platform::os::IfHeld;

// The process id the holder of `file` wrote, if it wrote one.
std::optional<pid_t> holder(const std::filesystem::path& file) {
  auto open = platform::os::open_regular_file(file);
  if (!open) return std::nullopt;
  char text[32] = {};
  const ssize_t n = ::pread(open->fd.get(), text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Writes this process's id into the held lock file `fd`. The id is a note for a second
// program's refusal and for a restart; the lock holds without it (on a full disk, say).
void note_holder(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) return;
}

// The failures of a folder that cannot hold the lock: nothing can be written in it, or
// its file system keeps no locks (ENOLCK: an NFS mount without its lock service).
bool cannot_hold_lock(int error) {
  return error == EROFS || error == ENOSPC || error == EDQUOT || error == EACCES ||
         error == EPERM || error == ENOLCK;
}

}  // namespace

std::filesystem::path InstanceLock::file_of(const std::filesystem::path& data) {
  return data / "instance.lock";
}

std::expected<InstanceLock, std::string> InstanceLock::take(
    const std::filesystem::path& file, std::chrono::milliseconds wait_for_parent) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec && cannot_hold_lock(ec.value())) return InstanceLock(std::nullopt);
  const auto deadline = std::chrono::steady_clock::now() + wait_for_parent;
  while (true) {
    auto lock = FileLock::take(file, IfHeld::fail);
    if (lock) {
      note_holder(lock->descriptor());
      return InstanceLock(std::move(*lock));
    }
    if (lock.error() != EWOULDBLOCK) {
      if (cannot_hold_lock(lock.error())) return InstanceLock(std::nullopt);
      return std::unexpected("cannot open the lock file " + file.string() + ": " +
                             platform::os::error_text(lock.error()));
    }
    const auto pid = holder(file);
    if (!(pid && *pid == ::getppid() && std::chrono::steady_clock::now() < deadline)) {
      return std::unexpected("Quandrel is already running" +
                             (pid ? " (process " + std::to_string(*pid) + ")" : std::string()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool InstanceLock::held_by_parent(const std::filesystem::path& file) {
  // Free, the lock is taken and let go again at once; held, it is refused.
  auto lock = FileLock::take(file, IfHeld::fail);
  if (lock || lock.error() != EWOULDBLOCK) return false;
  const auto pid = holder(file);
  return pid && *pid == ::getppid();
}

}  // namespace quandrel_lib
