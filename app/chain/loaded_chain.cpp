#include "app/chain/loaded_chain.h"

namespace quandrel_lib {

LoadedChain LoadedChain::make(ChainSummary summary,
                              std::vector<engine::market::Snapshot> snapshots) {
  return {std::move(summary),
          std::make_shared<const std::vector<engine::market::Snapshot>>(std::move(snapshots))};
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

void ChainSlot::replace(LoadedChain chain) {
  std::optional<LoadedChain> released(std::move(chain));
  {
    const std::lock_guard hold(mutex_);
    chain_.swap(released);
  }
  // `released` (the earlier chain, maybe millions of quotes) is freed here, unlocked.
}

}  // namespace quandrel_lib
