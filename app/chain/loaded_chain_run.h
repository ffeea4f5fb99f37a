// The gate of every run on loaded history (`run_loaded_backtest`, `run_loaded_sweep`):
// is a chain loaded, is the strategy meant for it, and which settlement does its option
// root use.
//
// The strategy's underlying, without Unicode White_Space at either end and upper-cased
// by Unicode's default mapping (platform/unicode/upper_case.h, the same in every locale),
// must equal the chain's underlying or its option root, each upper-cased (not trimmed),
// byte for byte: no inner blank is removed, no prefix counts, and an empty underlying
// matches only an empty name. Otherwise the run is refused with "underlying_mismatch":
//   the strategy trades S but the loaded chain is U (root R). Set the strategy Underlying
//   to U or load a chain for the strategy's underlying
// with S the trimmed, upper-cased underlying ("no underlying" when empty), U and R the
// chain's texts as stored.
//
// The settlement is "am" when the chain's option root, trimmed and with its ASCII letters
// upper-cased, is exactly "SPX", "NDX" or "RUT", and "pm" otherwise ("SPXW" among them).
//
// Thread safety: takes only the loaded-chain slot's lock, and only to compare and to take
// its reference to the snapshots; callable from any thread.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_error.h"
#include "app/app_state.h"
#include "engine/market/snapshot.h"
#include "engine/sim/backtest_config.h"

namespace quandrel_lib {

// Leave to run on the loaded chain.
struct RunPermit {
  std::shared_ptr<const std::vector<engine::market::Snapshot>> snapshots;  // never null
  bool am = false;

  // `config` with the chain's settlement.
  engine::sim::BacktestConfig settled(engine::sim::BacktestConfig config) const;
};

// The permit, or "no_chain" (no chain loaded) or "underlying_mismatch".
std::expected<RunPermit, AppError> loaded_chain_run(const AppState& state,
                                                    std::string_view underlying);

}  // namespace quandrel_lib
