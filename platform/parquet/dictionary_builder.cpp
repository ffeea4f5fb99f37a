/*
 * Gives each value an entry number through an open-addressing hash table keyed by the value's raw
 * bits, and reuses the previous row's entry when the bits repeat. The table doubles and is rebuilt
 * from entry_bits whenever entries fill more than half of it. Building stops with false as soon as
 * a new value would go past max_entries.
 */
#include "platform/parquet/dictionary_builder.h"

#include <bit>

namespace platform::parquet {

namespace {

template <class T>
std::uint64_t bits_of(T value) {
  // Four-byte values are widened with zero high bits, so int32 and double go through the same hash
  // and comparison.
  if constexpr (sizeof(T) == 8) {
    return std::bit_cast<std::uint64_t>(value);
  } else {
    return std::bit_cast<std::uint32_t>(value);
  }
}

std::size_t slot_of(std::uint64_t bits, std::uint64_t mask) {
  // Multiplies by a fixed odd constant and keeps the bits from 32 upward; mask is the table size
  // minus one, a power of two.
  return static_cast<std::size_t>(((bits * 0x9e3779b97f4a7c15ull) >> 32) & mask);
}

}  // namespace

template <class T>
bool build_dictionary(std::span<const T> values, std::size_t max_entries, Dictionary<T>& out) {
  out.entries.clear();
  out.indices.resize(values.size());
  // Open addressing over entry numbers + 1 (0 marks a free slot); kept at most half full.
  std::vector<std::uint32_t> slots(1024, 0);
  std::uint64_t mask = slots.size() - 1;
  std::vector<std::uint64_t> entry_bits;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint64_t bits = bits_of(values[i]);
    // Sorted columns repeat a value row after row.
    if (i > 0 && bits == entry_bits[out.indices[i - 1]]) {
      out.indices[i] = out.indices[i - 1];
      continue;
    }
    std::size_t s = slot_of(bits, mask);
    while (slots[s] != 0 && entry_bits[slots[s] - 1] != bits) s = (s + 1) & mask;
    if (slots[s] == 0) {
      if (out.entries.size() == max_entries) return false;
      out.entries.push_back(values[i]);
      entry_bits.push_back(bits);
      slots[s] = static_cast<std::uint32_t>(out.entries.size());
      // With 1024 slots, the 513th entry doubles the table to 2048 and reinserts every entry. s is
      // then searched again, since the new entry's slot has moved.
      if (out.entries.size() * 2 > slots.size()) {
        slots.assign(slots.size() * 2, 0);
        mask = slots.size() - 1;
        for (std::size_t e = 0; e < entry_bits.size(); ++e) {
          std::size_t t = slot_of(entry_bits[e], mask);
          while (slots[t] != 0) t = (t + 1) & mask;
          slots[t] = static_cast<std::uint32_t>(e + 1);
        }
        s = slot_of(bits, mask);
        while (slots[s] != out.entries.size()) s = (s + 1) & mask;
      }
    }
    out.indices[i] = slots[s] - 1;
  }
  return true;
}

template bool build_dictionary<std::int32_t>(std::span<const std::int32_t>, std::size_t,
                                             Dictionary<std::int32_t>&);
template bool build_dictionary<double>(std::span<const double>, std::size_t, Dictionary<double>&);

}  // namespace platform::parquet
