// The steps by which store::day::open (day_file.h) decides what becomes of the file it
// finds at a day's path: judging it, and discarding it when it is damaged without ever
// removing another file. Internal to the day file; tests drive the steps one by one to put
// a writer's renames between them.
//
// A writer may rename a fresh day onto the path at any moment, so a damaged file is never
// deleted by its name alone. It is first moved aside, under the day's name with the
// extension "discarding" (readers look only at "*.parquet"), and deleted only when it is
// the very file that was judged, by device and inode; any other file goes back. Those
// numbers name one file only while it exists: a file system may give a freed file's
// numbers to the next file it makes (ext4 does), so the judged file is held open until
// its discard is decided. A process killed in between leaves the file aside; settling
// puts it back or deletes it.
//
// The moves of this process are taken one at a time under discard_lock(): two threads
// must not move different files onto the same name.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/os/regular_file.h"
#include "store/day/day_file.h"
#include "store/error.h"

namespace store::day {

enum class Verdict {
  Usable,   // a day file of this format
  Keep,     // a day file of another format version: it stays, and counts as no day
  Damaged,  // anything else that is a regular file
};

// The file found at a path, held open until what becomes of it is decided.
struct Judged {
  Verdict verdict = Verdict::Damaged;
  std::optional<Day> day;  // with Usable
  FileIdentity identity;
  platform::os::FileDescriptor held;
};

// Opens and judges the file at `path`, reading its footer alone. Nothing when nothing is
// at the path. Errors: `io` with `path` when it is not a regular file (EISDIR, EINVAL,
// never waited on) or cannot be opened or read (EIO, EACCES: the content is not judged).
std::expected<std::optional<Judged>, StoreError> judge(const std::filesystem::path& path);

std::mutex& discard_lock();

inline constexpr std::string_view kLeftoverExtension = ".discarding";

// "<day>.discarding" beside the day file `path`.
std::filesystem::path aside_path(const std::filesystem::path& path);

// Deletes the file `seen` from `path`: the file at the path is moved aside and deleted when
// it is `seen`, and otherwise put back (unless a still newer day has arrived, which wins).
// Answers whether the path no longer holds `seen`: false asks to judge the path again.
// REQUIRES: the file `seen` names is held open by the caller, so that no other file can
// take its numbers; discard_lock() is not held. Errors: `io`.
std::expected<bool, StoreError> discard_if_seen(const std::filesystem::path& path,
                                                const FileIdentity& seen);

// Settles `leftover`, a file that the day `path` had moved aside: one open would use or
// keep goes back to `path` unless a newer file holds it; a damaged one, or one a newer
// file has replaced, is deleted. Nothing at `leftover` is no error. Errors: `io`, among
// them a leftover that is not a regular file (judge), which stays where it is.
// REQUIRES: discard_lock() is held.
std::expected<void, StoreError> settle_locked(const std::filesystem::path& leftover,
                                              const std::filesystem::path& path);

}  // namespace store::day
