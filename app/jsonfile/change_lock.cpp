/*
 * Takes the lock that guards changes to a file. The lock is held on a sibling file with the
 * extension "lock", and the parent directory is created first. A lock already held elsewhere is
 * waited for. ENOLCK returns an empty optional instead of an error, and any other failure returns
 * the system's text.
 */
#include "app/jsonfile/change_lock.h"

#include <errno.h>

#include <system_error>

#include "platform/os/os_error.h"

namespace quandrel_lib::jsonfile {

// For example "settings.json" gives "settings.lock", and a name without an extension gets ".lock"
// appended.
std::filesystem::path lock_path(const std::filesystem::path& target) {
  return std::filesystem::path(target).replace_extension("lock");
}

std::expected<std::optional<platform::os::FileLock>, std::string> lock_for_change(
    const std::filesystem::path& target) {
  // A bare file name has an empty parent, so nothing is created for it.
  if (const std::filesystem::path dir = target.parent_path(); !dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(platform::os::error_text(ec.value()));
  }
  auto lock = platform::os::FileLock::take(lock_path(target), platform::os::IfHeld::wait);
  if (!lock) {
    // ENOLCK means the file system gives no lock, and the caller goes on with an empty optional.
    if (lock.error() == ENOLCK) return std::nullopt;
    return std::unexpected(platform::os::error_text(lock.error()));
  }
  return std::move(*lock);
}

}  // namespace quandrel_lib::jsonfile
