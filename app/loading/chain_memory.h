// What a chain takes in memory, so that a load can tell before it reads a window back
// whether the window fits the memory the system can give (platform/os/memory.h).
//
// A chain is its snapshots and their quote lists, each list reserved to the quotes read
// into it: 32 bytes a quote. While the window is read back, each day's snapshots and the
// joined window's are held at once, each snapshot with the allocation of its quote list,
// so a bar costs two snapshots and an allocation's header at that peak. What this gives
// for a window is checked against the resident size a real load adds
// (app/chain/load_memory_test.cpp).
#pragma once

#include <cstdint>

#include "engine/market/snapshot.h"

namespace quandrel_lib {

inline constexpr std::uint64_t kBytesPerQuote = sizeof(engine::market::Quote);
inline constexpr std::uint64_t kBytesPerBar = 2 * sizeof(engine::market::Snapshot) + 16;

// The bytes of a chain of `quotes` quotes in `bars` bars, at the peak of its read-back;
// the largest number when that does not fit in 64 bits (a footer's claim, say).
std::uint64_t chain_bytes(std::uint64_t quotes, std::uint64_t bars);

}  // namespace quandrel_lib
