/*
 * Reserves 700 quotes for each of 64 snapshot lists and stores three in each, growing another
 * vector in between. It then prefaults and checks that neither the quotes nor the other vector's
 * values changed.
 */
#include "engine/market/prefault.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::market {
namespace {

TEST(PrefaultQuoteLists, KeepsTheQuotesAlreadyStoredAndTheirNeighbours) {
  std::vector<Snapshot> snapshots(64);
  std::vector<int> between;  // memory the allocator may place among the lists
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    snapshots[i].quotes.reserve(700);
    for (int q = 0; q < 3; ++q) {
      // Aggregate order is strike, bid, ask, expiry, right, so expiry holds the snapshot index
      // checked below.
      snapshots[i].quotes.push_back({4000.0 + q, 1.25, 1.5, static_cast<int>(i), {}});
    }
    between.push_back(static_cast<int>(i));
  }
  prefault_quote_lists(snapshots);
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    ASSERT_EQ(snapshots[i].quotes.size(), 3u);
    EXPECT_EQ(snapshots[i].quotes[2].strike, 4002.0);
    EXPECT_EQ(snapshots[i].quotes[1].expiry, static_cast<int>(i));
    EXPECT_EQ(between[i], static_cast<int>(i));
  }
  snapshots[63].quotes.resize(700);  // the reserved memory stays writable
  // An empty span leaves low above high, so no range is passed to the system.
  prefault_quote_lists({});
}

}  // namespace
}  // namespace engine::market
