// The row order of a day file: by expiry ascending, then strike by its IEEE-754 bit
// pattern taken as an unsigned 64-bit number (numeric order for positive strikes), then
// puts before calls, then minute ascending. Readers rely on the contract order; rows of
// one contract in one minute keep no particular order.
//
// A day can hold millions of rows, so they are never moved: the order is computed as a
// position per row, in time linear in the rows (a counting sort by contract over the
// rows taken in minute order) plus a sort of the day's distinct contracts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/market/snapshot.h"

namespace store::day {

// For every row of `snapshots`, numbered snapshot by snapshot and quote by quote in the
// order given, the position it takes in the file. The answer is a permutation of
// 0 .. rows - 1. REQUIRES: fewer than 2^32 rows. Thread safe; borrows `snapshots` for the
// call only.
std::vector<std::uint32_t> row_positions(
    std::span<const engine::market::Snapshot* const> snapshots);

}  // namespace store::day
