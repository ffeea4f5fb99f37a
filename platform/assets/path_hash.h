// The hash of an asset's path, shared by the table (lookup at run time) and the build
// tool that lays the table out (platform/assets/pack). Both must compute it identically,
// so it lives here once.
//
// A path is hashed once (FNV-1a over its bytes, started from the table's seed); the
// bucket and the slot are then derived from that one value by integer mixing alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::assets {

// The splitmix64 finaliser: spreads every input bit over the whole word.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

constexpr std::uint64_t path_hash(std::string_view path, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ mix64(seed);
  for (char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return mix64(h);
}

// The slot of a path whose hash is `hash` and whose bucket was given `displacement`, in a
// table of `size` slots.
constexpr std::size_t slot_of(std::uint64_t hash, std::uint32_t displacement, std::size_t size) {
  return static_cast<std::size_t>(mix64(hash + (displacement + 1ull) * 0x9e3779b97f4a7c15ull) %
                                  size);
}

}  // namespace platform::assets
