// The lock that one change of an application JSON file (strategies.json,
// data-settings.json) holds from its read to its rename, so that two processes changing
// one file (two programs, the browser test host, a script) never lose each other's change
// nor share a temporary file. The in-process locks of the library and the settings order
// the threads of one process; this one orders the processes.
//
// It is an advisory lock (flock, platform/os/file_lock.h) on a lock file beside the
// target: the target with its extension replaced by "lock" (strategies.lock,
// data-settings.lock; "lock" is added to a name without one), created owner-only when
// missing and never removed. Readers take no lock: a file replaced by one rename reads
// whole. A process killed while holding it lets go of it with its end.
//
// Thread safety: thread safe; two holders in one process exclude each other too.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/file_lock.h"

namespace quandrel_lib::jsonfile {

// The lock file beside `target`.
std::filesystem::path lock_path(const std::filesystem::path& target);

// Creates the target's folder and its missing ancestors as the write does, then takes the
// lock, waiting while another change holds it. On a file system that keeps no locks
// (ENOLCK: an NFS mount without its lock service) nothing is held and the change goes on,
// as it did before there was a lock. Failures are texts, as the write's (written_file.h):
// "Read-only file system (os error 30)", and "Invalid argument (os error 22)" when a FIFO
// or device stands at the lock's path (never waited on).
[[nodiscard]] std::expected<std::optional<platform::os::FileLock>, std::string> lock_for_change(
    const std::filesystem::path& target);

}  // namespace quandrel_lib::jsonfile
