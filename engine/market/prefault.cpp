#include "engine/market/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace engine::market {

void prefault_quote_lists(std::span<const Snapshot> snapshots) {
#ifdef MADV_POPULATE_WRITE
  std::uintptr_t low = UINTPTR_MAX, high = 0, bytes = 0;
  for (const Snapshot& s : snapshots) {
    if (s.quotes.capacity() == 0) continue;
    const auto begin = reinterpret_cast<std::uintptr_t>(s.quotes.data());
    const std::uintptr_t end = begin + s.quotes.capacity() * sizeof(Quote);
    low = std::min(low, begin);
    high = std::max(high, end);
    bytes += end - begin;
  }
  if (high <= low || high - low > 2 * bytes) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  low -= low % page;
  // Populating leaves the content of every page as it is; an error only means that some
  // pages will be faulted in when they are first written.
  (void)::madvise(reinterpret_cast<void*>(low), high - low, MADV_POPULATE_WRITE);
#else
  (void)snapshots;
#endif
}

}  // namespace engine::market
