// Counting and numbering the combinations of a sweep's grid.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "engine/sweep/sweep_error.h"

namespace engine::sweep {

// The most combinations a sweep may have.
inline constexpr std::uint64_t kMaxCombinations = 10'000;

// `so_far` combinations times an axis of `size` values, refused past kMaxCombinations with
// the product, or with 2^64 - 1 when the product overflows. Pure.
std::expected<std::uint64_t, TooManyCombinations> multiply_combinations(std::uint64_t so_far,
                                                                        std::uint64_t size);

// The per-axis value indices of combination k over axes of `sizes` values, the last axis
// varying fastest. REQUIRES: every size > 0. Pure.
std::vector<std::uint64_t> decode_combination(std::uint64_t k,
                                              std::span<const std::uint64_t> sizes);

}  // namespace engine::sweep
