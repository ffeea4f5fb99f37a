// The steps by which store::day::open (day_file.h) decides what becomes of the file it
// finds at a day's path: judging it, and discarding it when it is damaged without ever
// removing another file, and the hold that keeps listings of a folder from meeting its
// moves. Internal to the store; tests drive the steps one by one to put a writer's renames
// between them.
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
// The moves of this process are made one at a time, each under a MoveHold: two threads
// must not move different files onto the same name. A day moved aside for a moment is
// under neither of its names, so a listing of the folder that a move overlaps can miss it
// (ext4 lists a folder in hash order, and the day's name may come back after the listing
// has passed its place); listings are taken between moves (without_moves).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/os/regular_file.h"
#include "store/day/day_file.h"
#include "store/error.h"

namespace store::day {

enum class Verdict {
  Usable,   // a day file of this format
  Earlier,  // a day file of an earlier format whose metadata reads: loads pull it again
  Keep,     // any other day file of another format version: it stays, and counts as no day
  Damaged,  // anything else that is a regular file
};

// The file found at a path, held open until what becomes of it is decided.
struct Judged {
  Verdict verdict = Verdict::Damaged;
  std::optional<Day> day;  // with Usable and Earlier
  FileIdentity identity;
  platform::os::FileDescriptor held;
};

// Opens and judges the file at `path`, reading its footer alone. Nothing when nothing is
// at the path. Errors: `io` with `path` when it is not a regular file (EISDIR, EINVAL,
// never waited on) or cannot be opened or read (EIO, EACCES: the content is not judged);
// `memory` when memory runs short (the content is not judged either).
std::expected<std::optional<Judged>, StoreError> judge(const std::filesystem::path& path);

// Held while this process moves a file between a day's name and its "discarding" name:
// one holder at a time, and each counted, so that a listing can tell whether a move ran
// while it listed. Not reentrant.
class MoveHold {
 public:
  MoveHold();
  ~MoveHold();
  MoveHold(const MoveHold&) = delete;
  MoveHold& operator=(const MoveHold&) = delete;

 private:
  std::lock_guard<std::mutex> hold_;
};

// Calls `list` (a listing of a folder) so that no move of this process overlaps the
// listing it answers: once, when no move was under way or began meanwhile, which costs two
// reads of a counter; else once more while moves wait for it to end. REQUIRES: `list`
// takes no MoveHold, and the caller holds none.
void without_moves(const std::function<void()>& list);

inline constexpr std::string_view kLeftoverExtension = ".discarding";

// "<day>.discarding" beside the day file `path`.
std::filesystem::path aside_path(const std::filesystem::path& path);

// Deletes the file `seen` from `path`: the file at the path is moved aside and deleted when
// it is `seen`, and otherwise put back (unless a still newer day has arrived, which wins).
// Answers whether the path no longer holds `seen`: false asks to judge the path again.
// REQUIRES: the file `seen` names is held open by the caller, so that no other file can
// take its numbers; no MoveHold is held. Errors: `io`.
std::expected<bool, StoreError> discard_if_seen(const std::filesystem::path& path,
                                                const FileIdentity& seen);

// Settles `leftover`, a file that the day `path` had moved aside: one open would use or
// keep goes back to `path` unless a newer file holds it; a damaged one, or one a newer
// file has replaced, is deleted. Nothing at `leftover` is no error. Errors: `io`, among
// them a leftover that is not a regular file (judge), which stays where it is.
// REQUIRES: a MoveHold is held.
std::expected<void, StoreError> settle_locked(const std::filesystem::path& leftover,
                                              const std::filesystem::path& path);

}  // namespace store::day
