// A lazily built, read-only index of a chain, shared by every run on that chain.
//
// Opening a position searches a snapshot for its expiries and for the quotes of one expiry
// and right, and picking a strike by delta solves an implied volatility for every such
// quote. None of that depends on the strategy being run, so a parameter sweep that runs
// thousands of backtests on one chain can build it once: the index borrows the snapshots
// (it never copies them) and builds, on first use, per snapshot the list of its expiries
// with their quotes by right, and per expiry and right the delta of every quote.
//
// Results are bit for bit those of searching the snapshot directly: expiries keep the
// order of their first quote, quotes keep snapshot order, and each delta is computed by
// one function from the quote and its snapshot alone.
//
// Use in a sweep: build one ChainIndex over the chain before the combinations start, pass
// it to run_backtest_stats (engine/sim/backtest.h) from every worker, and drop it after the
// last one. Memory grows only with the snapshots at which entries were attempted.
//
// Thread safety: every const member may be called from any number of threads at once;
// each part is built exactly once and published to all threads. The snapshots must
// outlive the index and stay unchanged while it exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "engine/sim/once.h"
#include "engine/types/option_type.h"

namespace engine::sim {

// The quotes of one expiry in one snapshot, by right, as indices into the snapshot's
// quotes in snapshot order.
class ExpiryQuotes {
 public:
  ExpiryQuotes() = default;
  ExpiryQuotes(const ExpiryQuotes&) = delete;
  ExpiryQuotes& operator=(const ExpiryQuotes&) = delete;

  market::DayNumber expiry() const { return expiry_; }

  // Years from the snapshot's moment to 16:00 US Eastern of the expiry day (negative once
  // that has passed).
  double years() const { return years_; }

  std::span<const std::uint32_t> quotes(types::OptionType right) const {
    return by_right_[static_cast<std::size_t>(right)];
  }

  // The delta of each quote of `right`, in the order of quotes(right): the Black-Scholes
  // delta at the implied volatility of the quote's mid price, with years() to expiry and
  // the snapshot's spot, rate and dividend yield; nothing for a quote without an implied
  // volatility. REQUIRES: years() > 0.
  std::span<const std::optional<double>> deltas(types::OptionType right) const;

 private:
  friend class SnapshotIndex;

  const market::Snapshot* snapshot_ = nullptr;
  market::DayNumber expiry_ = 0;
  double years_ = 0;
  std::vector<std::uint32_t> by_right_[2];
  mutable Once deltas_once_[2];
  mutable std::vector<std::optional<double>> deltas_[2];
};

// The expiries of one snapshot, in the order of their first quote. Borrows the snapshot.
class SnapshotIndex {
 public:
  explicit SnapshotIndex(const market::Snapshot& snapshot);

  std::span<const ExpiryQuotes> expiries() const { return {groups_.get(), count_}; }

 private:
  std::unique_ptr<ExpiryQuotes[]> groups_;
  std::size_t count_ = 0;
};

class ChainIndex {
 public:
  // Borrows `snapshots` for the life of the index; builds nothing yet.
  explicit ChainIndex(std::span<const market::Snapshot> snapshots);
  ~ChainIndex();
  ChainIndex(const ChainIndex&) = delete;
  ChainIndex& operator=(const ChainIndex&) = delete;

  std::span<const market::Snapshot> snapshots() const { return snapshots_; }

  // The index of snapshot i, built on first use. REQUIRES: i < snapshots().size().
  const SnapshotIndex& at(std::size_t i) const;

 private:
  struct Slot {
    Once once;
    std::unique_ptr<SnapshotIndex> index;
  };

  std::span<const market::Snapshot> snapshots_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace engine::sim
