// A day file: one day of one series as a Parquet file.
//
// Columns, in this order, all non-nullable, one row per quote of every snapshot of the
// day (the snapshot's minute and spot repeated on each of its rows):
//   "minute_et" UInt16, "expiry" Int32, "strike" Float64, "is_call" Boolean,
//   "bid"  Int32 round(bid x s) when scaled, else Float64,
//   "ask"  Int32 round(ask x s) - round(bid x s) (the spread, 32-bit wrapping) when
//          scaled, else Float64,
//   "spot" Float64.
// s is the metadata's price_scale (price_scale.h). Rows are in the order of row_order.h.
// The footer's key-value metadata holds "quandrel.day" (the DayMeta JSON, day_meta.h) and
// then "ARROW:schema". ZSTD level 3 everywhere; "bid" and "ask" delta-packed when scaled
// and byte-stream-split as floats, "minute_et" and "spot" plain, those four without
// dictionaries; the other columns keep the library's defaults.
//
// A complete file comes into being only by renaming a temporary sibling into place
// ("<YYYYMMDD>.<16 hex digits>.writing", each writer's own: temporary_file.h), so a reader
// sees one complete file or another. A write that fails removes its temporary file; one
// left by a process killed while writing is swept when the day's folder is listed for it,
// once it is old and unheld. Readers look only at "*.parquet".
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/parquet/reader.h"
#include "store/day/day_meta.h"
#include "store/error.h"

namespace store::day {

// The extension of a day's temporary files.
inline constexpr std::string_view kWritingExtension = "writing";

// Which file a path named when it was opened: numbers that name that file alone while it
// is held open (a file system may give them to a new file once it is gone).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// An opened day file: its metadata, and the file's parsed footer and schema with the open
// file itself (closed when the last copy of `file` and its batch readers are gone).
struct Day {
  DayMeta meta;
  platform::parquet::Reader file;
  FileIdentity identity;
};

// Which days open answers: loads take only days of the current format (kFormatVersion);
// the usage report counts the days of an earlier format too, until loads replace them.
enum class Formats { Current, Earlier };

// Opens the day file at `path`, reading its footer alone.
//   - a file that does not exist: nothing;
//   - content that is not a day file (not Parquet, truncated, a damaged footer or one that
//     cannot be a day file's (more than seven columns, over 1 MiB), no "quandrel.day"
//     entry or one without a value, metadata that does not read): the file is discarded
//     and the answer is nothing;
//   - metadata of an earlier format_version that reads as the current one: the Day (its
//     meta tells the version) with Formats::Earlier, else nothing; the file stays;
//   - metadata of any other format_version: nothing, and the file stays;
//   - otherwise the Day. Nothing else is checked: columns are checked when rows are read.
// Discarding (discarding.h) moves the damaged file aside, under the day's name with the
// extension "discarding", and deletes it only when it is the file that was judged; a new
// file that a writer has renamed onto the path meanwhile is put back and opened instead.
// A path found empty while a discard of this process has its day aside waits for that
// discard, so a day that exists is never answered as missing. A file left aside by a
// process killed in between is settled (settle_leftover) before the day is opened.
// Errors: `io` with `path` when it is not a regular file (a directory: EISDIR; a FIFO, a
// device or a link to one: EINVAL, answered at once, never waited on), when the file
// cannot be opened or read for any other reason (EIO, EACCES: the file stays), or when a
// damaged file cannot be deleted. A leftover that cannot be settled (not a regular file,
// say) is left alone: a usable day at the path is answered all the same, and otherwise
// its `io` error is the answer and nothing at the path is discarded. `memory` with `path`
// when memory runs short while the file is judged (libzstd, the reader or the metadata's
// own allocations): nothing is discarded for it. Thread safe.
std::expected<std::optional<Day>, StoreError> open(const std::filesystem::path& path,
                                                   Formats formats = Formats::Current);

// Discards the file that `day` was opened from at `path`, as open discards a damaged one:
// for a day whose rows turn out damaged when they are read. A newer file that a writer
// has renamed onto the path stays. Errors: `io`, as for open.
std::expected<void, StoreError> discard_damaged(const std::filesystem::path& path, const Day& day);

// Whether `name` is that of a file moved aside while discarding: "<stem>.discarding", or
// "<stem>.<anything>.discarding" as earlier versions named it.
bool is_leftover_name(const std::string& name);

// The day file that the leftover `leftover` (named as is_leftover_name says) belongs to:
// "<stem>.parquet" beside it.
std::filesystem::path leftover_day(const std::filesystem::path& leftover);

// Settles the file `leftover` (named as is_leftover_name says) that a killed process left
// aside: a sound file (one open would use or keep) goes back to its leftover_day unless a
// newer file holds that path; a damaged one, or one that a newer file has replaced, is
// deleted. A leftover already gone is no error. Errors: `io`, among them a leftover that
// is not a regular file (EISDIR, EINVAL), which stays where it is.
std::expected<void, StoreError> settle_leftover(const std::filesystem::path& leftover);

// The cache's error for a failure of the Parquet layer on `path`: `io` with the system's
// error for a failed read or write, `memory` with the library's text when memory ran
// short, `format` with the library's text for anything else.
StoreError from_parquet(const std::filesystem::path& path, const platform::parquet::Error& e);

// Deletes the file at `path`; a file already gone is no error. Errors: `io` with `path`.
std::expected<void, StoreError> discard(const std::filesystem::path& path);

}  // namespace store::day
