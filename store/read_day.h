// Reading one day file back into snapshots: one item of Store::read_range_at.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "engine/market/snapshot.h"
#include "store/day/day_file.h"
#include "store/error.h"
#include "store/store.h"

namespace store {

// The snapshots of `day` stored at `path`, as Store::read_range_at describes them (the
// same answer and errors for one day). A file whose rows fail to read as a day's (a
// `format` error, naming the file) is discarded as open discards a damaged one, so that
// the next load pulls the day again. Two passes over the file: the minute column (and,
// when the need narrows the file, the expiry column beside it) to count each minute's kept
// rows, so every quote list is allocated once at the size it is filled to and what a read
// reserves follows the quotes it keeps, never the rows on disk nor the metadata's claims;
// then all columns, skipped when no row is kept. Thread safe; each thread keeps the buffers
// of its last batches (a few MiB) for the next day it reads.
std::expected<std::vector<engine::market::Snapshot>, StoreError> read_day(
    engine::market::DayNumber day, const std::filesystem::path& path, const ReadNeed& need);

// The quotes a read of a day keeps, minute by minute of the day: each minute's snapshot
// holds its count; a minute counted 0 gets no snapshot.
using KeptQuotes = std::array<std::uint32_t, 1440>;

// Whether a read of `file`, opened for `day`, drops rows by their expiry: the file was
// pulled for expiries later than day + the need's max_dte (32-bit, wrapping, as the read).
// Reads nothing.
bool narrows_expiries(engine::market::DayNumber day, const day::Day& file, const ReadNeed& need);

// What read_day(day, path, need) keeps of `file` (opened from `path`), counted by the
// read's own first pass: the minute column, and the expiry column beside it when the need
// narrows the file; a minute that thinning drops counts 0. Discards nothing. Errors: those
// of that pass (`format` for a mistyped column, a minute that is not a time of day or
// damaged rows; `memory`; `io`). Thread safe, with read_day's per-thread buffers.
std::expected<KeptQuotes, StoreError> count_kept(engine::market::DayNumber day,
                                                 const std::filesystem::path& path,
                                                 const day::Day& file, const ReadNeed& need);

}  // namespace store
