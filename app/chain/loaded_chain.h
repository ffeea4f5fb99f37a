// The loaded chain: the window the last successful chain load left for the runs on loaded
// history, and the slot of the application state that holds it.
//
// A LoadedChain's snapshots sit behind a shared, read-only list: a run takes its own
// reference under the slot's lock and then runs without any lock, so replacing the chain
// never disturbs a run, and the old list is freed when its last run ends. Its memory then
// goes back to the system at once (platform/os/memory.h), so that the program's resident
// size follows the chain it holds, not the largest pair it ever held during a load.
//
// Thread safety: a LoadedChain is immutable once made and may be read from any thread.
// Every member function of ChainSlot is thread-safe; its lock is held only to copy or
// exchange, never across input, output or a run.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/chain/chain_summary.h"
#include "engine/market/snapshot.h"

namespace quandrel_lib {

struct LoadedChain {
  ChainSummary summary;  // as the load answered it
  std::shared_ptr<const std::vector<engine::market::Snapshot>> snapshots;  // never null
  // What the gate compares a strategy's underlying with, fixed when the chain is made
  // (app/chain/underlying_match.h): the summary's underlying and option root upper-cased,
  // and whether the root settles in the morning.
  std::string underlying_key;
  std::string root_key;
  bool am = false;

  // The chain of a load's summary, its snapshots moved (never copied) into the shared list.
  static LoadedChain make(ChainSummary summary, std::vector<engine::market::Snapshot> snapshots);
};

class ChainSlot {
 public:
  // The summary of the chain held, or none.
  std::optional<ChainSummary> summary() const;

  // The underlying text of the chain held, or none.
  std::optional<std::string> underlying() const;

  // Calls f with the chain held (nullptr when none) under the slot's lock, and answers
  // what f answers. f must be short: copy what it needs, do no input or output.
  template <class F>
  decltype(auto) with_chain(F&& f) const {
    const std::lock_guard hold(mutex_);
    return std::forward<F>(f)(chain_ ? &*chain_ : nullptr);
  }

  // Holds `chain`, made by the load numbered `load`, from now on, unless the chain held
  // came from a later load (a higher number) or a later load released the slot: loads
  // finish their commands in any order, and the slot must keep the newest. The chain it
  // replaces is released after the lock.
  void replace(LoadedChain chain, std::uint64_t load);

  // Empties the slot for the load numbered `load`, which needs the memory for its own
  // window: from now on only that load or a later one fills it, so an earlier load's chain
  // that finishes its command meanwhile is refused. The chain held is released after the
  // lock; a run that holds its list keeps it until the run ends.
  void release(std::uint64_t load);

 private:
  mutable std::mutex mutex_;
  std::optional<LoadedChain> chain_;
  std::uint64_t load_ = 0;  // the number of the load whose chain is held, or that released it
};

}  // namespace quandrel_lib
