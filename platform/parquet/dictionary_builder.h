// Builds the dictionary of a column chunk: its distinct values in order of first
// appearance and every value's index among them. Values are told apart by their bits, so
// -0.0 and 0.0 are two entries and a NaN is kept as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::parquet {

template <class T>
struct Dictionary {
  std::vector<T> entries;
  std::vector<std::uint32_t> indices;  // one per value
};

// Answers false (and leaves `out` unusable) once more than `max_entries` distinct values
// appear, so that a column of many distinct values is given up early.
// T is std::int32_t or double.
template <class T>
bool build_dictionary(std::span<const T> values, std::size_t max_entries, Dictionary<T>& out);

}  // namespace platform::parquet
