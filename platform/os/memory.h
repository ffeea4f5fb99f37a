// The memory the system can still give this process, and handing memory the process has
// freed back to the system.
//
// A chain held in memory can take gigabytes. Before the program reads one, it asks how
// much it may still take, so that a window too large is refused while nothing is lost,
// rather than ended by an allocation failure, or by the kernel's out-of-memory killer where
// memory is overcommitted. And when a chain is let go, its pages go back to the system, so
// the program's resident size follows the chain it holds, not the largest it ever held.
#pragma once

#include <cstdint>
#include <limits>

namespace platform::os {

// No bound is known.
inline constexpr std::uint64_t kNoMemoryBound = std::numeric_limits<std::uint64_t>::max();

// The bytes this process can still allocate: the smallest of
//   - MemAvailable of /proc/meminfo (what the kernel reckons can be taken without
//     swapping);
//   - the address-space limit (RLIMIT_AS) less what the process has mapped now (VmSize of
//     /proc/self/status), 0 when that is already past the limit;
//   - for the process's cgroup (version 2, under /sys/fs/cgroup) and each group above it,
//     memory.max less memory.current, 0 when the group is at its limit.
// A source that is missing, unreadable or unlimited ("max", RLIM_INFINITY) bounds nothing;
// with no bound at all the answer is kNoMemoryBound. An estimate of a moment: other
// processes change it at any time. Reads a few small files. Thread safe.
std::uint64_t available_memory();

// Hands the free memory that the allocator keeps back to the system (glibc's malloc_trim;
// elsewhere nothing), so that the resident size drops by what was freed. Takes a few
// milliseconds for a heap of gigabytes. Thread safe.
void return_free_memory();

}  // namespace platform::os
