#include "platform/parquet/bit_packing.h"

#include <cassert>
#include <cstring>

namespace platform::parquet {

void pack_bits(const std::uint32_t* values, std::size_t count, int bit_width, std::string& out) {
  assert(bit_width >= 0 && bit_width <= 32);
  const std::size_t start = out.size();
  out.resize(start + packed_size(count, bit_width) + 8);  // slack for whole-word stores
  auto* p = reinterpret_cast<std::uint8_t*>(out.data() + start);
  std::uint64_t bit = 0;
  for (std::size_t i = 0; i < count; ++i, bit += bit_width) {
    std::uint64_t word;
    std::memcpy(&word, p + (bit >> 3), 8);
    word |= static_cast<std::uint64_t>(values[i]) << (bit & 7);
    std::memcpy(p + (bit >> 3), &word, 8);
  }
  out.resize(start + packed_size(count, bit_width));
}

void unpack_bits(const std::uint8_t* in, std::size_t size, int bit_width, std::size_t count,
                 std::uint32_t* out) {
  assert(bit_width >= 0 && bit_width <= 32 && packed_size(count, bit_width) <= size);
  if (bit_width == 0) {
    std::memset(out, 0, count * sizeof *out);
    return;
  }
  const std::uint64_t mask = (std::uint64_t{1} << bit_width) - 1;
  std::size_t i = 0;
  std::uint64_t bit = 0;
  // Whole 64-bit loads while eight bytes remain at the value's first byte; a value of at
  // most 32 bits starting at bit 7 of a byte still ends within them.
  for (; i < count && (bit >> 3) + 8 <= size; ++i, bit += bit_width) {
    std::uint64_t word;
    std::memcpy(&word, in + (bit >> 3), 8);
    out[i] = static_cast<std::uint32_t>((word >> (bit & 7)) & mask);
  }
  for (; i < count; ++i, bit += bit_width) {
    std::uint64_t word = 0;
    const std::size_t first = bit >> 3;
    std::memcpy(&word, in + first, size - first);
    out[i] = static_cast<std::uint32_t>((word >> (bit & 7)) & mask);
  }
}

}  // namespace platform::parquet
