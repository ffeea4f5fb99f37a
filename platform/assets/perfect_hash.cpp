/*
 * Builds a minimal perfect-hash layout by hash and displace. Each key is hashed with a seed into
 * one of n buckets. Buckets are placed from largest to smallest, and each takes the smallest
 * displacement under which all its keys land in free, distinct slots through slot_of. If a bucket
 * uses up its displacement budget, try_seed gives up on that seed and build_perfect_hash tries the
 * next. Repeated keys are refused before any seed is tried.
 */
#include "platform/assets/perfect_hash.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "platform/assets/path_hash.h"

namespace platform::assets {
namespace {

// Places every bucket with `seed`, or nothing when some bucket finds no displacement
// within its budget.
std::optional<PerfectHash> try_seed(std::span<const std::string> keys, std::uint64_t seed) {
  std::size_t n = keys.size();
  std::vector<std::uint64_t> hashes(n);
  std::vector<std::vector<std::size_t>> buckets(n);
  for (std::size_t i = 0; i < n; ++i) {
    hashes[i] = path_hash(keys[i], seed);
    // With n keys there are n buckets. When n is 0 this loop never runs, so `% n` is never
    // evaluated.
    buckets[hashes[i] % n].push_back(i);
  }
  std::vector<std::size_t> order(n);
  for (std::size_t b = 0; b < n; ++b) order[b] = b;
  // Larger buckets are hardest to place, so they go first while most slots are still free. The
  // stable sort keeps equal-sized buckets in index order, so a given seed always yields the same
  // layout.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  PerfectHash out{seed, std::vector<std::uint32_t>(n, 0), std::vector<std::size_t>(n, 0)};
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> slots;
  // For example, 3000 keys get 64*3000+1024 = 193024 tries per bucket. The cap of 2^24 keeps the
  // value within uint32_t.
  const std::uint32_t budget =
      static_cast<std::uint32_t>(std::min<std::size_t>(64 * n + 1024, 1u << 24));
  for (std::size_t b : order) {
    const auto& members = buckets[b];
    if (members.empty()) break;  // sorted by size: the rest are empty too
    bool placed = false;
    for (std::uint32_t d = 0; d < budget && !placed; ++d) {
      slots.clear();
      placed = true;
      for (std::size_t i : members) {
        std::size_t s = slot_of(hashes[i], d, n);
        // A slot is refused if an earlier bucket took it, or if an earlier member of this bucket
        // picked it in the same try.
        if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
          placed = false;
          break;
        }
        slots.push_back(s);
      }
      // Nothing is marked taken until every member fits, so a failed displacement leaves `taken`
      // untouched.
      if (placed) {
        out.displacements[b] = d;
        for (std::size_t k = 0; k < members.size(); ++k) {
          taken[slots[k]] = true;
          out.slot_of_key[members[k]] = slots[k];
        }
      }
    }
    if (!placed) return std::nullopt;
  }
  return out;
}

}  // namespace

std::expected<PerfectHash, std::string> build_perfect_hash(std::span<const std::string> keys) {
  std::unordered_set<std::string_view> seen;
  for (const auto& k : keys) {
    // The views point into `keys`, which outlives `seen`. Two equal keys get the same hash and so
    // the same slot for every displacement, so no seed could place them.
    if (!seen.insert(k).second) return std::unexpected("the path " + k + " is listed twice");
  }
  // The loop ends only when some seed places every bucket.
  for (std::uint64_t seed = 0;; ++seed) {
    if (auto layout = try_seed(keys, seed)) return *layout;
  }
}

}  // namespace platform::assets
