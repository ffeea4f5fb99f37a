// The chain cache: one Parquet day file per option root, bar interval and calendar day,
// under the per-user application data directory (layout in series_key.h, the file in
// day/day_file.h).
//
// A Store is only its root path: every answer is computed afresh from the files on disk,
// so any number of Stores on the same root see the same cache. Opening a day file deletes
// it when its content is damaged (day/day_file.h), so presence tests, reads and the usage
// report may remove damaged files as a side effect; a failing disk read (EIO) is an `io`
// error instead and memory running short a `memory` error (store/error.h), and the file
// stays.
//
// How the loading pipeline uses it, in order:
//   1. missing_ranges(key, max_dte, session, first, last): which days of the window the
//      series lacks for the request's need (no vendor is asked when none are missing);
//   2. for every fetched day, key.dir(root) created, then write_range(... that one day ...),
//      which answers whether the day was stored, so that a progress message can follow
//      each handled day;
//   3. read_size(day_files(key, first, last), need): what the read-back will hold, from
//      the footers (and, for days an expiry limit narrows, their minute and expiry
//      columns), so that a window too large for memory is refused before it is read;
//   4. read_range_at(those files, need, stop): the window read back in parallel, narrowed
//      to the need's expiries and session and thinned to its interval, until stopped.
//
// A window costs what the series directory holds, not its length: presence and read-back
// list the directory once and look only at the days that have a file, and missing days
// come back as ranges. Any window of the 32-bit day numbers, 2^32 days wide, is answered so.
//
// Parallel jobs (missing_ranges, read_size, read_range_at, write_range) run on the
// process-wide pool (platform/pool) and block the caller until they end; their results keep
// day order, and the first failure recorded stops the remaining days and is the one
// answered, with no partial result.
//
// Thread safety: a Store is immutable; every function may run from any thread at the same
// time as any other, also while a load writes (a reader sees each day's old or new file).
// A day that a discard of this process moves aside for a moment (day/discarding.h) is
// never answered missing, whether it is looked for by listing its folder or by its path.
// Writes of the same day at once, from this process or others, each succeed, and the last
// to finish is the day (day/write_day.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/market/snapshot.h"
#include "store/day/day_meta.h"
#include "store/error.h"
#include "store/series_key.h"
#include "store/series_usage.h"

namespace store {

// A day of a window and the path of its day file (which may not exist).
struct DayPath {
  engine::market::DayNumber day = 0;
  std::filesystem::path path;

  friend bool operator==(const DayPath&, const DayPath&) = default;
};

// Days first to last, both inclusive.
struct DayRange {
  engine::market::DayNumber first = 0;
  engine::market::DayNumber last = 0;

  friend bool operator==(const DayRange&, const DayRange&) = default;
};

// What a caller needs of a day: contracts expiring up to the day plus max_dte, and the
// session's minutes, both inclusive.
struct Need {
  std::uint32_t max_dte = 0;
  engine::market::MinuteOfDay session_start_minute = 0;
  engine::market::MinuteOfDay session_end_minute = 0;
};

// What a read of a window gives back: the need's expiries and session, the rate and
// yield put on every snapshot, and the bar interval. With `thin` on, only bars whose
// minute lies a whole number of intervals after the session start are kept (the caller
// turns it on when `interval_minutes` is coarser than the series being read).
struct ReadNeed {
  Need need;
  double rate = 0;
  double dividend_yield = 0;
  std::uint16_t interval_minutes = 1;
  bool thin = false;
};

// What reading a window back will hold, estimated before it is read (Store::read_size).
struct ReadSize {
  std::uint64_t files = 0;   // day files with rows to read
  std::uint64_t bars = 0;    // snapshots kept
  std::uint64_t quotes = 0;  // quotes kept

  friend bool operator==(const ReadSize&, const ReadSize&) = default;
};

class Store {
 public:
  // `root` is the application data directory; the cache lives in root/"chains".
  explicit Store(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // The path of a day's file; the `key` error for an invalid option root. Touches no file.
  std::expected<std::filesystem::path, StoreError> day_path(const SeriesKey& key,
                                                            engine::market::DayNumber day) const;

  // Every calendar day from first to last inclusive (weekends too) with its file's path,
  // ascending; empty when first > last; the `key` error for an invalid option root.
  std::expected<std::vector<DayPath>, StoreError> day_paths(const SeriesKey& key,
                                                            engine::market::DayNumber first,
                                                            engine::market::DayNumber last) const;

  // The days of first..last that have a file in the series directory (found by listing
  // it, damaged or not: opening them is left to the caller), with their paths, ascending;
  // empty when first > last or the directory does not exist. A day that a discard of this
  // process has aside for a moment is listed all the same, and a day of first..last that
  // a killed discard left aside is put back first; what such a discard left of a day
  // outside first..last is not touched. Errors: `key` before any file is touched; `io`
  // with the directory's path when it cannot be listed, or with the leftover's path when
  // a day of first..last has no file and its leftover cannot be settled (not a regular
  // file, say); `memory` with the directory's path when the listing runs short of memory
  // (the cache's root when its path cannot be made).
  std::expected<std::vector<DayPath>, StoreError> day_files(const SeriesKey& key,
                                                            engine::market::DayNumber first,
                                                            engine::market::DayNumber last) const;

  // Whether the day file at `path` holds `day` for `need`: it exists, is a usable day file
  // of the current format, and its coverage reaches expiry day + max_dte (32-bit
  // arithmetic) and spans the need's session. A damaged file is deleted and counts as
  // absent; so does a file of an earlier format, which stays until it is written again.
  // Errors: `io` when the file cannot be opened or a damaged one deleted; `memory` when
  // reading it runs short of memory (the file stays).
  std::expected<bool, StoreError> day_hits(const std::filesystem::path& path,
                                           engine::market::DayNumber day, const Need& need) const;

  // The days of first..last that the series does not hold for `need`, as ascending,
  // non-adjacent ranges. Only the days with a file (day_files) are tested, from footers
  // and metadata alone, in parallel; a day without one is missing. Errors: `key` before
  // any file is touched; the day_files error; else the first day_hits error; `memory`
  // with the series directory's path when the job itself runs short of memory.
  std::expected<std::vector<DayRange>, StoreError> missing_ranges(
      const SeriesKey& key, const Need& need, engine::market::DayNumber first,
      engine::market::DayNumber last) const;

  // One entry per series directory root/chains/<root>/<interval> holding at least one
  // usable day file of the current or an earlier format, named after its earliest file's
  // metadata, ordered by key (option root in byte order, then interval as a number). Only
  // "*.parquet" files count. Takes no lock; may run while a load writes. Errors: `io` for
  // a directory that cannot be listed (a missing "chains" is an empty cache) and the first
  // open error of a file; `memory` with the file's path, or with the cache's root for the
  // report's own allocations, when memory runs short.
  std::expected<std::vector<SeriesUsage>, StoreError> usage() const;

  // Reads the listed days in parallel into one snapshot list per day, in the same order.
  // A day without a usable file, or whose file counts no quotes, is an empty list. Within
  // a day, snapshots ascend by minute, each with at least one quote, quotes in file order
  // (expiry, strike, puts before calls); the date comes from `days`, not from the file.
  // When the file covers more than `need.need`, only its expiries and minutes are kept;
  // with `need.thin`, only every interval-th bar from the session start. Errors: `io`
  // (open failures), `format` (a damaged reader set-up or batch, "column bid is missing or
  // mistyped", "minute 1500 is not a time of day", rows other than the metadata's quotes),
  // `memory` (an allocation failed while a day was read: libzstd, the Parquet reader or
  // the snapshots; the path is the day's, or the series directory's for the job's own).
  // A day that fails with `format` is discarded (day/day_file.h), so the next load that
  // asks for it finds it missing and pulls it again; one that fails with `io` or `memory`
  // stays. Once `stop` (when given) reads true, the days not begun yet are not read and
  // come back empty: a caller that set it takes the answer as incomplete.
  std::expected<std::vector<std::vector<engine::market::Snapshot>>, StoreError> read_range_at(
      std::span<const DayPath> days, const ReadNeed& need,
      const std::atomic<bool>* stop = nullptr) const;

  // What read_range_at(days, need) will hold, its files read in parallel: the files with
  // rows, and their bars and quotes kept.
  //  - A file the need narrows by expiry (pulled for expiries past day + max_dte, as a
  //    Databento day of the whole surface read for a few DTE): its minute and expiry
  //    columns are read and its rows counted by the read's own first pass (read_day.h),
  //    so its bars and quotes are exactly what the read will keep. Should its rows fail
  //    to count as damaged, it is sized as below, every expiry kept, and left to the read.
  //  - Any other file: from its footer and metadata, no row read: its rows (the footer's
  //    row count) and bars (the metadata's, at most one a row and 1440); where the need
  //    keeps only some minutes (a narrower session, thinning), the bars kept are at most
  //    the minutes it keeps within the file's session, each counted at the file's average
  //    rows a bar.
  // Opening a file may discard it, as for a read; counting rows discards nothing. Errors:
  // the open errors of read_range_at, and for a counted file `io` or `memory` as its read
  // would answer them.
  std::expected<ReadSize, StoreError> read_size(std::span<const DayPath> days,
                                                const ReadNeed& need) const;

  // Stores the snapshots a vendor delivered for the days first..last of the series
  // (borrowed for the call). Snapshots dated outside the range are dropped. Each day is
  // written with its snapshots in minute order and the given underlying name and
  // coverage, in parallel, when it is complete: a day not later than `cutoff` always (an
  // empty one too, so that it counts as present); a later day only when it has a snapshot
  // at or after the session's last bar, session end - ((end - start) mod interval), in
  // 16-bit arithmetic with the coverage's session and the series' interval (0 counts as
  // 1). Answers the days written, ascending; a skipped day leaves no file. REQUIRES: the
  // series directory exists. Errors: `key`, or the first write_day error; days already
  // written stay.
  std::expected<std::vector<engine::market::DayNumber>, StoreError> write_range(
      const SeriesKey& key, const std::string& underlying, engine::market::DayNumber first,
      engine::market::DayNumber last, const Coverage& coverage, engine::market::DayNumber cutoff,
      std::span<const engine::market::Snapshot> snapshots) const;

 private:
  std::filesystem::path root_;
};

}  // namespace store
