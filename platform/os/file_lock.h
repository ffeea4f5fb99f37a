// Advisory locks between processes (flock): one program per data folder, one change at a
// time of each of the user's JSON files, and the update download that a sweep must leave
// alone all rest on it.
//
// An flock belongs to an open file, so it holds against every other open of the same file,
// in another process or in this one, and the system lets it go when the holder's last
// descriptor closes, a holder that was killed included: a lock never outlives its process.
// It binds only those who take it; nothing stops a program that does not from writing.
//
// A lock file is a regular file that is there for its lock alone. It is created when
// missing and never removed: a holder that removed it could let a newcomer lock a new file
// of the same name while a waiter locks the old one.
//
// Thread safety: the functions are thread safe; a FileLock is owned by one thread at a time.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/os/regular_file.h"

namespace platform::os {

// What taking a lock does when another open file holds it.
enum class IfHeld {
  fail,  // fail at once with EWOULDBLOCK
  wait,  // wait until the holder lets go
};

// Locks the open file `fd` exclusively. A wait interrupted by a signal is taken up again.
// Errors are error numbers: EWOULDBLOCK when held and `if_held` is fail, else flock's.
[[nodiscard]] std::expected<void, int> lock_exclusive(int fd, IfHeld if_held);

// A lock file, locked exclusively for as long as this object lives.
class FileLock {
 public:
  // Opens the lock file `path`, creating it (mode 0600 less the file-creation mask) when
  // it is missing, and locks it. Its folder must exist. The path is opened without
  // waiting and its last component is never followed, so nothing planted there is waited
  // on or written through. Errors are error numbers: the open's (ELOOP for a symbolic
  // link, EISDIR for a directory), EINVAL for another file that is not regular (a FIFO, a
  // device), and those of lock_exclusive.
  static std::expected<FileLock, int> take(const std::filesystem::path& path, IfHeld if_held);

  // The lock file, open for reading and writing, for a holder that keeps a note in it.
  int descriptor() const { return fd_.get(); }

 private:
  explicit FileLock(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

}  // namespace platform::os
