#include "app/chain/loaded_chain.h"

#include "app/chain/underlying_match.h"

namespace quandrel_lib {

LoadedChain LoadedChain::make(ChainSummary summary,
                              std::vector<engine::market::Snapshot> snapshots) {
  std::string underlying_key = match_key(summary.underlying, false);
  std::string root_key = match_key(summary.option_root, false);
  const bool am = settles_am(summary.option_root);
  return {std::move(summary),
          std::make_shared<const std::vector<engine::market::Snapshot>>(std::move(snapshots)),
          std::move(underlying_key), std::move(root_key), am};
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
    if (load > load_) {
      chain_.swap(released);
      load_ = load;
    }
  }
  // `released` (the earlier chain, maybe millions of quotes, or the refused one) is freed
  // here, unlocked.
}

}  // namespace quandrel_lib
