// The temporary sibling that every file the program owns is written to before
// rename_into_place moves it onto its target: "<day>.writing" beside a day file, and
// "<name>.saving" beside the application's JSON files.
//
// It is always a file of the writer's own making. Whatever a failed or killed write (or
// anyone else) left at its path is removed first, and the file is then created new and
// exclusive, never through a symbolic link (O_CREAT | O_EXCL | O_NOFOLLOW): a leftover
// file, FIFO, device or link is replaced, never opened or written through, and one planted
// between the removal and the creation makes the creation fail (EEXIST, ELOOP) instead. A
// directory at the path cannot be removed so; it is answered at once with EISDIR, and only
// the file it stands for fails.
//
// Until it has been moved onto its target, the file is removed when this object goes, so
// a write that fails on the way (a full disk, a refused rename) leaves no temporary file.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>

#include "platform/os/regular_file.h"

namespace store::day {

class TemporaryFile {
 public:
  // Makes the file `path` as above, open for writing, with `mode` less the process's
  // file-creation mask. Errors are error numbers: the removal's (other than ENOENT; EISDIR
  // for a directory) or the creation's. Thread safe for distinct paths.
  static std::expected<TemporaryFile, int> create(std::filesystem::path path, mode_t mode);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile();

  // Hands the descriptor (open for writing) to the caller, who closes it, once, before
  // move_onto.
  int release_descriptor() { return fd_.release(); }

  // Moves the file onto `target` by rename_into_place (with its retries). Once it has, the
  // file is the target and is no longer removed. Errors: the last attempt's error number.
  [[nodiscard]] std::expected<void, int> move_onto(const std::filesystem::path& target);

 private:
  TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::filesystem::path path_;  // empty once moved onto the target, or moved from
  platform::os::FileDescriptor fd_;
};

}  // namespace store::day
