// Reading one day file back into snapshots: one item of Store::read_range_at.
#pragma once

#include <expected>
#include <filesystem>
#include <vector>

#include "engine/market/snapshot.h"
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

}  // namespace store
