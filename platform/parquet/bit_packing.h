// Bit packing as Parquet lays it out: values of `bit_width` bits each, least significant
// bit first, packed from the first byte on. The RLE/bit-packed hybrid runs, the
// DELTA_BINARY_PACKED miniblocks and PLAIN booleans all use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::parquet {

// The number of bytes that `count` values of `bit_width` bits occupy.
inline std::size_t packed_size(std::size_t count, int bit_width) {
  return (count * static_cast<std::size_t>(bit_width) + 7) / 8;
}

// Appends packed_size(count, bit_width) bytes. REQUIRES: 0 <= bit_width <= 32 and every
// value fits in bit_width bits.
void pack_bits(const std::uint32_t* values, std::size_t count, int bit_width, std::string& out);

// Unpacks `count` values. REQUIRES: 0 <= bit_width <= 32 and
// packed_size(count, bit_width) <= size; the caller checks both against its input.
void unpack_bits(const std::uint8_t* in, std::size_t size, int bit_width, std::size_t count,
                 std::uint32_t* out);

// The number of bits needed for `value` (0 for 0).
inline int bit_width_of(std::uint32_t value) { return value == 0 ? 0 : 32 - __builtin_clz(value); }

}  // namespace platform::parquet
