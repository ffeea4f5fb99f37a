// A lazily built, read-only index of a chain, shared by every run on that chain.
//
// Opening a position searches a snapshot for its expiries and for the quotes of one expiry
// and right, and picking a strike by delta solves an implied volatility for every such
// quote. None of that depends on the strategy being run, so a parameter sweep that runs
// thousands of backtests on one chain can build it once: the index borrows the snapshots
// (it never copies them) and builds, on first use, per snapshot the list of its expiries
// (one pass over the quotes), per expiry its quotes by right, and per expiry and right
// the delta of every quote, each part only when it is first asked for.
//
// Results are bit for bit those of searching the snapshot directly: expiries keep the
// order of their first quote, quotes keep snapshot order, and each delta is computed by
// one function from the quote and its snapshot alone.
//
// Use in a sweep: build one shared ChainIndex over the chain before the combinations
// start, pass it to run_backtest_stats (engine/sim/backtest.h) from every worker, and drop
// it after the last one. Its memory grows with the snapshots at which entries were
// attempted, and within one of them with the expiries whose quotes were looked at. A
// single run, which never comes back to a snapshot, uses an index for one run: it keeps
// only the snapshot last asked for, so that a strategy that tries to enter at every bar of
// a long chain does not pile up an index of every bar.
//
// Thread safety: a shared index's const members may be called from any number of threads
// at once; each part is built exactly once and published to all threads, and the threads
// that ask for the same deltas at once share their solving (shared_fill.h). An index for one
// run serves one thread, and a reference from at() lasts until the next call of at() with
// another snapshot. The snapshots must outlive the index and stay unchanged while it
// exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "engine/math/black_scholes.h"
#include "engine/sim/once.h"
#include "engine/sim/shared_fill.h"
#include "engine/types/option_type.h"

namespace engine::sim {

// The quotes of one expiry in one snapshot, by right, as indices into the snapshot's
// quotes in snapshot order (listed on first use).
class ExpiryQuotes {
 public:
  ExpiryQuotes() = default;
  ExpiryQuotes(const ExpiryQuotes&) = delete;
  ExpiryQuotes& operator=(const ExpiryQuotes&) = delete;

  market::DayNumber expiry() const { return expiry_; }

  // Years from the snapshot's moment to 16:00 US Eastern of the expiry day (negative once
  // that has passed).
  double years() const { return years_; }

  std::span<const std::uint32_t> quotes(types::OptionType right) const;

  // The lowest and highest strike among quotes(right) (infinities when there is none), and
  // whether every one of them is a finite number.
  struct Strikes {
    double lowest = 0;
    double highest = 0;
    bool finite = true;
  };
  Strikes strikes(types::OptionType right) const;

  // The delta of each quote of `right`, in the order of quotes(right): the Black-Scholes
  // delta at the implied volatility of the quote's mid price, with years() to expiry and
  // the snapshot's spot, rate and dividend yield; nothing for a quote without an implied
  // volatility. REQUIRES: years() > 0.
  std::span<const std::optional<double>> deltas(types::OptionType right) const;

  // Whether some quote of `right` has a delta (one of deltas(right) is not nothing), at the
  // cost of solving quotes until one has one. What tells whether a delta leg can take a
  // strike here without choosing it. REQUIRES: years() > 0.
  bool any_delta(types::OptionType right) const;

 private:
  friend class SnapshotIndex;

  // Lists the quotes by right, with their strikes' range, on first use.
  void list() const;
  math::ExpiryTerms terms() const;
  // The delta of the i-th quote of `right`, with this expiry's terms.
  std::optional<double> delta_of(types::OptionType right, std::size_t i,
                                 const math::ExpiryTerms& terms) const;

  const market::Snapshot* snapshot_ = nullptr;
  market::DayNumber expiry_ = 0;
  double years_ = 0;
  // Where this expiry's quotes lie in the snapshot: the runs [begin, end) of consecutive
  // quotes of this expiry, in snapshot order (one run when the producer lists a snapshot
  // expiry by expiry). Borrowed from the SnapshotIndex.
  std::span<const std::pair<std::uint32_t, std::uint32_t>> runs_;
  mutable Once listed_;
  mutable std::vector<std::uint32_t> by_right_[2];
  mutable Strikes strikes_[2];
  mutable Once deltas_sized_[2];
  mutable SharedFill deltas_filled_[2];  // every run that asks solves a share
  mutable std::vector<std::optional<double>> deltas_[2];
  mutable Once any_once_[2];
  mutable bool any_[2] = {false, false};
};

// The expiries of one snapshot, in the order of their first quote. Borrows the snapshot.
class SnapshotIndex {
 public:
  explicit SnapshotIndex(const market::Snapshot& snapshot);

  std::span<const ExpiryQuotes> expiries() const { return {groups_.get(), count_}; }

 private:
  std::unique_ptr<ExpiryQuotes[]> groups_;
  std::size_t count_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs_;  // by expiry, then in order
};

class ChainIndex {
 public:
  // Who asks: every run of a sweep, or one run walking the chain forward.
  enum class Use { Shared, OneRun };

  // Borrows `snapshots` for the life of the index; builds nothing yet.
  explicit ChainIndex(std::span<const market::Snapshot> snapshots, Use use = Use::Shared);
  ~ChainIndex();
  ChainIndex(const ChainIndex&) = delete;
  ChainIndex& operator=(const ChainIndex&) = delete;

  std::span<const market::Snapshot> snapshots() const { return snapshots_; }

  // The index of snapshot i, built on first use (for one run: unless it was the last one
  // asked for). REQUIRES: i < snapshots().size().
  const SnapshotIndex& at(std::size_t i) const;

 private:
  struct Slot {
    Once once;
    std::unique_ptr<SnapshotIndex> index;
  };

  std::span<const market::Snapshot> snapshots_;
  std::unique_ptr<Slot[]> slots_;  // shared: one per snapshot; for one run: none
  mutable std::size_t latest_ = 0;
  mutable std::unique_ptr<SnapshotIndex> latest_index_;  // for one run: snapshot latest_
};

}  // namespace engine::sim
