// Faulting in the memory of a day's quote lists before they are filled.
//
// A day read back from the cache, or built by the synthetic chain, fills a few hundred
// quote lists, megabytes of memory the allocator has just taken from the system; touching
// it page by page costs one page fault each, which dominates the filling where faults are
// dear (virtual machines, many threads faulting at once). The allocator lays lists
// reserved one after another side by side, so their pages can be faulted in with one call
// instead.
#pragma once

#include <span>

#include "engine/market/snapshot.h"

namespace engine::market {

// Asks the system to map every page under the reserved storage of the snapshots' quote
// lists, as one range when the lists lie close together (they take at least half of the
// range), and does nothing otherwise. Only a hint: the content of any memory in the range
// is left as it is, and a system that cannot do it (an old kernel, a gap in the range)
// leaves the pages to be faulted in as they are touched. Thread safe.
void prefault_quote_lists(std::span<const Snapshot> snapshots);

}  // namespace engine::market
