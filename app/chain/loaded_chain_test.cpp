#include "app/chain/loaded_chain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quandrel_lib {
namespace {

LoadedChain chain(const char* underlying, std::size_t bars) {
  return LoadedChain::make({.option_root = "SPXW", .underlying = underlying, .bars = bars},
                           std::vector<engine::market::Snapshot>(bars));
}

TEST(ChainSlot, HoldsTheNewestLoadsChainWhateverOrderTheyArriveIn) {
  ChainSlot slot;
  EXPECT_EQ(slot.summary(), std::nullopt);
  EXPECT_EQ(slot.underlying(), std::nullopt);

  slot.replace(chain("NDX", 2), 2);
  slot.replace(chain("SPX", 1), 1);  // an older load whose command finished later
  EXPECT_EQ(slot.underlying(), "NDX");
  slot.replace(chain("RUT", 3), 3);
  EXPECT_EQ(slot.underlying(), "RUT");
  EXPECT_EQ(slot.summary()->bars, 3u);
}

TEST(ChainSlot, AReplacedChainLivesOnForItsRunsOnly) {
  ChainSlot slot;
  slot.replace(chain("SPX", 4), 1);
  std::shared_ptr<const std::vector<engine::market::Snapshot>> run;
  slot.with_chain([&](const LoadedChain* held) { run = held->snapshots; });
  const std::weak_ptr<const std::vector<engine::market::Snapshot>> watch = run;

  slot.replace(chain("SPX", 0), 2);  // an empty window replaces it too
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(run->size(), 4u);
  run.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(slot.summary()->bars, 0u);
}

// A load that releases the slot to make room: an earlier load's chain that finishes its
// command afterwards is refused, the releasing load's own fills it, and a run keeps what
// it holds.
TEST(ChainSlot, AReleaseEmptiesItForThatLoadOrALaterOne) {
  ChainSlot slot;
  slot.replace(chain("SPX", 4), 1);
  std::shared_ptr<const std::vector<engine::market::Snapshot>> run;
  slot.with_chain([&](const LoadedChain* held) { run = held->snapshots; });

  slot.release(3);
  EXPECT_EQ(slot.summary(), std::nullopt);
  EXPECT_EQ(run->size(), 4u);
  slot.replace(chain("NDX", 2), 2);
  EXPECT_EQ(slot.summary(), std::nullopt);
  slot.replace(chain("RUT", 3), 3);
  EXPECT_EQ(slot.underlying(), "RUT");
}

TEST(LoadedChain, KeepsTheGatesKeysOfItsNames) {
  const LoadedChain spx =
      LoadedChain::make({.option_root = " spx ", .underlying = "Spx\xC3\x9F"}, {});
  EXPECT_EQ(spx.underlying_key, "SPXSS");
  EXPECT_EQ(spx.root_key, " SPX ");  // the chain's names are not trimmed
  EXPECT_TRUE(spx.am);
  const LoadedChain spxw = LoadedChain::make({.option_root = "SPXW", .underlying = "SPX"}, {});
  EXPECT_FALSE(spxw.am);
}

}  // namespace
}  // namespace quandrel_lib
