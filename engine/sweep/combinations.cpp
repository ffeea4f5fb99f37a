/*
 * Counts a grid's combinations one axis at a time against kMaxCombinations, and turns a
 * combination number back into its per-axis value indices.
 */
#include "engine/sweep/combinations.h"

#include <limits>

namespace engine::sweep {

std::expected<std::uint64_t, TooManyCombinations> multiply_combinations(std::uint64_t so_far,
                                                                        std::uint64_t size) {
  std::uint64_t product = 0;
  // The overflow is tested before the limit, because a wrapped product such as 2 × 2^63 = 0 would
  // pass the limit check.
  if (__builtin_mul_overflow(so_far, size, &product)) {
    return std::unexpected(TooManyCombinations{std::numeric_limits<std::uint64_t>::max()});
  }
  if (product > kMaxCombinations) return std::unexpected(TooManyCombinations{product});
  return product;
}

std::vector<std::uint64_t> decode_combination(std::uint64_t k,
                                              std::span<const std::uint64_t> sizes) {
  std::vector<std::uint64_t> indices(sizes.size());
  // The last axis is read first, as the lowest digit: sizes {2, 3} and k = 4 give 4 % 3 = 1 and k
  // = 1, then 1 % 2 = 1, so {1, 1}.
  for (std::size_t a = sizes.size(); a-- > 0;) {
    indices[a] = k % sizes[a];
    k /= sizes[a];
  }
  return indices;
}

}  // namespace engine::sweep
