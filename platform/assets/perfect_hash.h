// Lays out a minimal perfect-hash table for a set of distinct paths: n slots, n buckets,
// one displacement per bucket (hash, displace; largest buckets first). The build tool
// runs it when it generates a table; Table::find reads the result with path_hash.h.
//
// For any set of distinct keys a layout is found (a seed whose buckets cannot all be
// placed is replaced by the next); duplicate keys have none and are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::assets {

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // one per bucket (as many as keys)
  std::vector<std::size_t> slot_of_key;      // keys[i] lives in slot slot_of_key[i]
};

std::expected<PerfectHash, std::string> build_perfect_hash(std::span<const std::string> keys);

}  // namespace platform::assets
