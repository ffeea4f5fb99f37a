// One program per user: an advisory lock (flock) on a file in the runtime directory, held
// for the life of the process. Two running programs would write the application's JSON
// files through the same fixed temporary names and could corrupt them; GTK's own
// single-instance rule needs a session bus, which not every session has, so this lock
// backs it up.
//
// The file holds the holder's process id. A program that its holder started (the
// restart after an update) waits for the holder to let go instead of giving up.
//
// Thread safety: one lock per process, taken on the main thread.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace quandrel_lib {

class InstanceLock {
 public:
  // Takes the lock at `file` (creating the file, and its folder with mode 0700, when
  // missing). When another process holds it: nothing if that process is this one's
  // parent and `wait_for_parent` passes before it lets go, else the text "Quandrel is
  // already running (process <pid>)"; the system's text when the file cannot be opened.
  static std::expected<InstanceLock, std::string> take(const std::filesystem::path& file,
                                                       std::chrono::milliseconds wait_for_parent);

  // Whether the process holding `file` (by the id it wrote) is this process's parent.
  static bool held_by_parent(const std::filesystem::path& file);

  InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  InstanceLock& operator=(InstanceLock&&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace quandrel_lib
