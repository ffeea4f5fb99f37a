// The minimal perfect-hash layout: every key in a slot of its own, found again through
// Table::find, for small and large sets.
#include "platform/assets/perfect_hash.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/assets/asset_table.h"

namespace platform::assets {
namespace {

TEST(PerfectHash, EveryKeyGetsItsOwnSlotAndIsFoundThere) {
  // The sizes include 0 (an empty table) and 3000, which is large enough that many buckets hold
  // several keys.
  for (std::size_t n : {0u, 1u, 2u, 5u, 64u, 3000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i)
      keys.push_back("/assets/chunk-" + std::to_string(i) + ".js");
    auto layout = build_perfect_hash(keys);
    ASSERT_TRUE(layout.has_value());
    ASSERT_EQ(layout->slot_of_key.size(), n);
    // n slots that form a set of n values means no two keys share a slot.
    EXPECT_EQ(std::set(layout->slot_of_key.begin(), layout->slot_of_key.end()).size(), n);

    std::vector<Asset> slots(n);
    // Each asset goes into its assigned slot, which is how a generated table is laid out.
    for (std::size_t i = 0; i < n; ++i) slots[layout->slot_of_key[i]] = Asset{keys[i], "", "", 0};
    Table table(slots, layout->displacements, layout->seed);
    for (const auto& k : keys) {
      const Asset* found = table.find(k);
      ASSERT_NE(found, nullptr) << k;
      EXPECT_EQ(found->path, k);
    }
    // chunk-n is not among keys 0 to n-1, so find must reject it. For n = 0 this probes the empty
    // table.
    EXPECT_EQ(table.find("/assets/chunk-" + std::to_string(n) + ".js"), nullptr);
  }
}

TEST(PerfectHash, ARepeatedKeyIsRefused) {
  std::vector<std::string> keys{"/a", "/b", "/a"};
  EXPECT_EQ(build_perfect_hash(keys).error(), "the path /a is listed twice");
}

}  // namespace
}  // namespace platform::assets
