// The temporary sibling that every file the program owns is written to before
// rename_into_place moves it onto its target: "<stem>.<16 hex digits>.writing" beside a
// day file "<stem>.parquet", and "<stem>.<16 hex digits>.saving" beside the application's
// JSON files ("strategies.json": "strategies.<16 hex digits>.saving").
//
// Each writer has a file of its own. Its name is random (64 bits from the system), and it
// is created new and exclusive, never through a symbolic link (O_CREAT | O_EXCL |
// O_NOFOLLOW): a name that is taken (by a leftover, a link, a FIFO, anything) is passed
// over for another, never opened or written through. So any number of writers, in this
// process or others, may write one target at once: each moves its own complete file into
// place, and the last to do so wins; none fails for another's sake.
//
// A writer holds an exclusive advisory lock (flock) on its file from right after creating
// it until the file is gone or is its target. A writer killed on the way leaves its file
// behind; sweep_leftover removes such a file once it is older than kLeftoverAge and nobody
// holds it. The lock is what tells a live writer's file, in any process (the system
// releases it when the process ends); the age covers the moment between the creation and
// the lock, and file systems whose locks are not shared (where a writer's file is simply
// left to its age).
//
// Until it has been moved onto its target, the file is removed when this object goes, so
// a write that fails on the way (a full disk, a refused rename) leaves no temporary file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/os/regular_file.h"

namespace store::day {

// How old (since its last change) an unheld temporary file must be before it is swept.
inline constexpr std::chrono::seconds kLeftoverAge{3600};

class TemporaryFile {
 public:
  // Why no temporary file could be made: the error number, and the path it was tried at.
  struct Failure {
    std::filesystem::path path;
    int error = 0;
  };

  // Makes a new temporary file for `target` (in its folder, named from its stem and
  // `extension` as above), open for writing, with `mode` less the process's file-creation
  // mask, and held. Errors: the creation's (ENOENT for a missing folder, EACCES, ENOSPC,
  // EMFILE; EEXIST when every one of a few random names is taken). Thread safe.
  static std::expected<TemporaryFile, Failure> create(const std::filesystem::path& target,
                                                      std::string_view extension, mode_t mode);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }

  // Hands the caller a descriptor open for writing, which the caller closes, once, before
  // move_onto. It is a second descriptor of the file: this object keeps its own, and with
  // it the lock, until the file is gone or moved.
  int release_descriptor() { return writer_.release(); }

  // Moves the file onto `target` by rename_into_place (with its retries). Once it has, the
  // file is the target: it is no longer removed, and its lock is let go. Errors: the last
  // attempt's error number.
  [[nodiscard]] std::expected<void, int> move_onto(const std::filesystem::path& target);

 private:
  TemporaryFile(std::filesystem::path path, platform::os::FileDescriptor held,
                platform::os::FileDescriptor writer)
      : path_(std::move(path)), held_(std::move(held)), writer_(std::move(writer)) {}

  std::filesystem::path path_;  // empty once moved onto the target, or moved from
  platform::os::FileDescriptor held_;
  platform::os::FileDescriptor writer_;
};

// The stem of the target whose temporary file `name` names with `extension`:
// "<stem>.<16 hex digits>.<extension>", or "<stem>.<extension>" as earlier versions named
// their one temporary file per target; nothing for any other name (the stem is never
// empty).
std::optional<std::string_view> temporary_stem(std::string_view name, std::string_view extension);

// Removes the file at `path` (a temporary file's name) when a writer left it: a regular
// file unchanged for kLeftoverAge that nobody holds. Anything else stays: a held file, a
// young one, a directory, a link, a FIFO. Failures leave the file for a later sweep.
// Answers whether the file was removed. Thread safe.
bool sweep_leftover(const std::filesystem::path& path);

// sweep_leftover on every temporary file of `target` with `extension` in its folder
// (temporary_stem of its name is the target's stem). A folder that cannot be listed is
// left alone.
void sweep_leftovers(const std::filesystem::path& target, std::string_view extension);

}  // namespace store::day
