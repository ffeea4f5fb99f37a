#include "app/chain/loaded_chain.h"

#include "app/chain/underlying_match.h"
#include "platform/os/memory.h"

namespace quandrel_lib {

LoadedChain LoadedChain::make(ChainSummary summary,
                              std::vector<engine::market::Snapshot> snapshots) {
  std::string underlying_key = match_key(summary.underlying, false);
  std::string root_key = match_key(summary.option_root, false);
  const bool am = settles_am(summary.option_root);
  // The allocator would keep the freed pages of a replaced chain for itself, and the next
  // load would add a chain of its own on top.
  std::shared_ptr<const std::vector<engine::market::Snapshot>> list(
      new const std::vector<engine::market::Snapshot>(std::move(snapshots)),
      [](const std::vector<engine::market::Snapshot>* freed) {
        delete freed;
        platform::os::return_free_memory();
      });
  return {std::move(summary), std::move(list), std::move(underlying_key), std::move(root_key), am};
}

std::optional<ChainSummary> ChainSlot::summary() const {
  return with_chain([](const LoadedChain* chain) -> std::optional<ChainSummary> {
    if (chain == nullptr) return std::nullopt;
    return chain->summary;
  });
}

std::optional<std::string> ChainSlot::underlying() const {
  return with_chain([](const LoadedChain* chain) -> std::optional<std::string> {
    if (chain == nullptr) return std::nullopt;
    return chain->summary.underlying;
  });
}

void ChainSlot::replace(LoadedChain chain, std::uint64_t load) {
  std::optional<LoadedChain> released(std::move(chain));
  {
    const std::lock_guard hold(mutex_);
    if (load >= load_) {
      chain_.swap(released);
      load_ = load;
    }
  }
  // `released` (the earlier chain, maybe millions of quotes, or the refused one) is freed
  // here, unlocked.
}

void ChainSlot::release(std::uint64_t load) {
  std::optional<LoadedChain> released;
  {
    const std::lock_guard hold(mutex_);
    if (load >= load_) {
      chain_.swap(released);
      load_ = load;
    }
  }
}

}  // namespace quandrel_lib
