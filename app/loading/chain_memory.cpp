/*
 * Sums quotes times kBytesPerQuote and bars times kBytesPerBar with overflow-checked arithmetic,
 * answering the largest 64-bit value when any step overflows, so an oversized claim reads as too
 * large.
 */
#include "app/loading/chain_memory.h"

#include <limits>

namespace quandrel_lib {

std::uint64_t chain_bytes(std::uint64_t quotes, std::uint64_t bars) {
  std::uint64_t for_quotes = 0, for_bars = 0, sum = 0;
  if (__builtin_mul_overflow(quotes, kBytesPerQuote, &for_quotes) ||
      __builtin_mul_overflow(bars, kBytesPerBar, &for_bars) ||
      __builtin_add_overflow(for_quotes, for_bars, &sum)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return sum;
}

}  // namespace quandrel_lib
