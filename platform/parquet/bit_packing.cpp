#include "platform/parquet/bit_packing.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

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

namespace {

// Values of `bit_width` bits from value `i` on, one 64-bit load per value while eight
// bytes remain at the value's first byte (a value of at most 32 bits starting at bit 7 of
// a byte still ends within them), then byte by byte.
void unpack_from(const std::uint8_t* in, std::size_t size, int bit_width, std::size_t i,
                 std::size_t count, std::uint32_t* out) {
  const std::uint64_t mask = (std::uint64_t{1} << bit_width) - 1;
  std::uint64_t bit = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(bit_width);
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

// Groups of eight values (kWidth whole bytes each) with the width known to the compiler,
// so that every shift and mask is a constant; the rest as unpack_from. Answers how many
// values it wrote.
template <int kWidth>
std::size_t unpack_groups(const std::uint8_t* in, std::size_t size, std::size_t count,
                          std::uint32_t* out) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << kWidth) - 1;
  std::size_t i = 0;
  // The last value of a group starts within the group's kWidth bytes; eight more must
  // remain for its load.
  for (; i + 8 <= count && i / 8 * kWidth + kWidth + 8 <= size; i += 8) {
    const std::uint8_t* p = in + i / 8 * kWidth;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      std::uint64_t word;
      std::memcpy(&word, p + (k * kWidth >> 3), 8);
      out[i + static_cast<std::size_t>(k)] =
          static_cast<std::uint32_t>((word >> (k * kWidth & 7)) & kMask);
    }
  }
  return i;
}

using GroupUnpacker = std::size_t (*)(const std::uint8_t*, std::size_t, std::size_t,
                                      std::uint32_t*);

template <std::size_t... kWidths>
constexpr std::array<GroupUnpacker, sizeof...(kWidths)> group_unpackers(
    std::index_sequence<kWidths...>) {
  return {&unpack_groups<static_cast<int>(kWidths) + 1>...};
}

constexpr auto kGroupUnpackers = group_unpackers(std::make_index_sequence<32>());

}  // namespace

void unpack_bits(const std::uint8_t* in, std::size_t size, int bit_width, std::size_t count,
                 std::uint32_t* out) {
  assert(bit_width >= 0 && bit_width <= 32 && packed_size(count, bit_width) <= size);
  if (bit_width == 0) {
    std::fill_n(out, count, 0u);
    return;
  }
  const std::size_t done =
      kGroupUnpackers[static_cast<std::size_t>(bit_width - 1)](in, size, count, out);
  unpack_from(in, size, bit_width, done, count, out);
}

}  // namespace platform::parquet
