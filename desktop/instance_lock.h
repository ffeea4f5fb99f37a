// One program per data folder: an advisory lock (platform/os/file_lock.h) on the file
// "instance.lock" in the data folder itself, held for the life of the process. GTK's own
// single-instance rule hands a second launch over to the running program through the
// session bus; this lock refuses the launches that cannot hand over: a session without a
// bus, another session (ssh, cron) with a bus and a runtime folder of its own, a second
// desktop session of the same user. Programs on different data folders do not meet.
//
// The file holds the holder's process id. A program that its holder started (the
// restart after an update) waits for the holder to let go instead of giving up.
//
// A data folder that takes no writes at all (a read-only or full file system, a folder
// the user may not write) cannot hold the lock file, nor one whose file system keeps no
// locks (an NFS mount without its lock service); the program then starts without the
// lock, as it did before there was one: nothing can change in a folder of the first kind,
// and every change of the user's files holds a lock of its own where locks are kept
// (app/jsonfile/change_lock.h).
//
// Thread safety: one lock per process, taken on the main thread.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/file_lock.h"

namespace quandrel_lib {

class InstanceLock {
 public:
  // The lock file of the data folder `data`.
  static std::filesystem::path file_of(const std::filesystem::path& data);

  // Takes the lock at `file`, creating its folder (mode 0777 less the file-creation mask,
  // as the data folder's writers do) and the file when missing, and writes this process's
  // id into it (best effort: the lock holds without it). When another process holds it:
  // nothing if that process is this one's parent and `wait_for_parent` passes before it
  // lets go, else the text "Quandrel is already running (process <pid>)" (without the
  // part in brackets when the holder wrote no id). A lock that holds nothing when the
  // folder cannot hold it (EROFS, ENOSPC, EDQUOT, EACCES, EPERM, ENOLCK); for any other
  // failure "cannot open the lock file <file>: <the system's text>".
  static std::expected<InstanceLock, std::string> take(const std::filesystem::path& file,
                                                       std::chrono::milliseconds wait_for_parent);

  // Whether the process holding `file` (by the id it wrote) is this process's parent.
  static bool held_by_parent(const std::filesystem::path& file);

  // Whether the lock is held (false only for a folder that cannot hold it).
  bool held() const { return lock_.has_value(); }

 private:
  explicit InstanceLock(std::optional<platform::os::FileLock> lock) : lock_(std::move(lock)) {}
  std::optional<platform::os::FileLock> lock_;
};

}  // namespace quandrel_lib
