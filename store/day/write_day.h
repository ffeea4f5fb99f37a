// Writing one day file (the format is in day_file.h).
#pragma once

#include <expected>
#include <filesystem>
#include <span>

#include "engine/market/snapshot.h"
#include "platform/parquet/writer.h"
#include "store/day/day_meta.h"
#include "store/error.h"

namespace store::day {

// Writes the snapshots of one day (borrowed for the call; their order decides the order of
// a contract's rows within one minute only) as the day file `path`, atomically: the file
// is built as a temporary sibling of this writer's own (temporary_file.h: a new, exclusive
// file with a random name, held while it is written), made with the default mode, flushed
// to stable storage, renamed onto `path` (rename_into_place.h), and the directory is
// flushed so that the rename is durable too. `meta` is taken over; its price_scale is
// replaced by the one chosen for the day. `layout` sets the row-group and page sizes (the
// library's defaults unless a test wants small ones).
//
// REQUIRES: meta.quotes is the snapshots' total quote count, below 2^32; the directory of
// `path` exists.
// Errors: `io` with the temporary path (making, writing or flushing it), `format` with the
// temporary path (the Parquet writer refused the data), `memory` with the temporary path
// (libzstd ran out of memory), `io` with `path` (the final rename, after its retries),
// `io` with the directory (its flush; the new day is in place then, but may not survive a
// power cut). A write that fails before the rename leaves the previous file at `path`
// untouched and removes its temporary file.
// Thread safe. Writes of one day at once, in any processes, each succeed, and the day is
// then the file of the last to rename: a reader sees one complete file or another.
std::expected<void, StoreError> write_day(
    const std::filesystem::path& path, DayMeta meta,
    std::span<const engine::market::Snapshot* const> snapshots,
    const platform::parquet::WriteOptions& layout = {});

}  // namespace store::day
