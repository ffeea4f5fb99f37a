/*
 * Decides whether a run may use the loaded chain. It trims and upper-cases the strategy's
 * underlying, then, under the slot's lock, compares it with the keys the chain fixed when it was
 * made. A match yields a permit: a shared reference to the snapshots plus the root's settlement
 * flag. Otherwise it yields a refusal, whose sentence is built only after the lock is released,
 * from names copied out while it was held.
 */
#include "app/chain/loaded_chain_run.h"

#include <optional>

#include "app/chain/underlying_match.h"

namespace quandrel_lib {

namespace {

// The chain's names as stored, copied out of the slot for a refusal's text.
struct ChainNames {
  std::string underlying;
  std::string option_root;
};

// `strategy` is the already trimmed, upper-cased key, so " qqq " appears as "QQQ" and a blank-only
// underlying appears as "no underlying".
std::string mismatch_text(std::string_view strategy, const ChainNames& chain) {
  std::string text = "the strategy trades ";
  text += strategy.empty() ? std::string_view("no underlying") : strategy;
  text += " but the loaded chain is ";
  text += chain.underlying;
  text += " (root ";
  text += chain.option_root;
  text += "). Set the strategy Underlying to ";
  text += chain.underlying;
  text += " or load a chain for the strategy's underlying";
  return text;
}

}  // namespace

// `config` arrives by value and its settlement is overwritten whatever the strategy set, so the
// chain alone decides it.
engine::sim::BacktestConfig RunPermit::settled(engine::sim::BacktestConfig config) const {
  config.settlement = am ? engine::sim::Settlement::Am : engine::sim::Settlement::Pm;
  return config;
}

std::expected<RunPermit, AppError> loaded_chain_run(const AppState& state,
                                                    std::string_view underlying) {
  // Unlike the chain's keys, this side is trimmed: " spx " becomes "SPX".
  const std::string wanted = match_key(underlying, true);
  // Under the slot's lock: two comparisons and a reference; a refusal's text is written
  // after it.
  std::optional<ChainNames> mismatch;
  std::optional<RunPermit> permit;
  // The lambda returns false only when the slot is empty; otherwise exactly one of `permit` or
  // `mismatch` is set.
  const bool loaded = state.loaded.with_chain([&](const LoadedChain* chain) {
    if (chain == nullptr) return false;
    // Either name may match: "spxw" passes on the root key "SPXW" of an SPX chain.
    if (wanted == chain->underlying_key || wanted == chain->root_key) {
      // Copying the shared pointer here keeps the list alive for the run even if the chain is
      // replaced or released right after the lock.
      permit = RunPermit{chain->snapshots, chain->am};
    } else {
      mismatch = ChainNames{chain->summary.underlying, chain->summary.option_root};
    }
    return true;
  });
  // "no_chain" takes precedence: with nothing loaded, no comparison is made.
  if (!loaded) return std::unexpected(app_error::NoChain{});
  if (permit) return std::move(*permit);
  // Reached only with a chain loaded and no permit, so `mismatch` is set here.
  return std::unexpected(app_error::UnderlyingMismatch{mismatch_text(wanted, *mismatch)});
}

}  // namespace quandrel_lib
