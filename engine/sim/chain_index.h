// A lazily built, read-only index of a chain, shared by every run on that chain.
//
// Opening a position searches a snapshot for its expiries and for the quotes of one expiry
// and right, and picking a strike by delta solves an implied volatility for every such
// quote. None of that depends on the strategy being run, so a parameter sweep that runs
// thousands of backtests on one chain can build it once: the index borrows the snapshots
// (it never copies them) and builds, on first use, per snapshot the list of its expiries
// (one pass over the quotes), per expiry its quotes by right, and per expiry and right
// the delta of every quote (all of them, or one at a time), each part only when it is first
// asked for; and, for the runs of a sweep that ask alike, what a search by delta answered.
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

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "engine/math/black_scholes.h"
#include "engine/sim/once.h"
#include "engine/sim/shared_fill.h"
#include "engine/sim/spin.h"
#include "engine/types/option_type.h"

namespace engine::sim {

// What a search for the quote nearest a target delta answers (delta_search.h).
struct DeltaChoice {
  bool sure = false;  // false: a premise failed; take the plain way
  // The chosen quote's position in quotes(right) of its expiry; nothing when no quote has
  // an implied volatility.
  std::optional<std::size_t> position;
};

// Where that quote surely lies (DeltaSearch::bracket): positions [first, last] in quotes(right).
struct DeltaBracket {
  std::size_t first = 0, last = 0;
  // The strike at the bracket's end farthest out of the money (first for a put, last for a
  // call), kept so that a margin bound there reads no quote.
  double outer_strike = 0;
};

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

  // The lowest and highest strike among quotes(right) (infinities when there is none),
  // whether every one of them is a finite number, and whether each is above the one before
  // it in quotes(right) (strictly, so no strike is listed twice).
  struct Strikes {
    double lowest = 0;
    double highest = 0;
    bool finite = true;
    bool ascending = true;
  };
  Strikes strikes(types::OptionType right) const;

  // The delta of each quote of `right`, in the order of quotes(right): the Black-Scholes
  // delta at the implied volatility of the quote's mid price, with years() to expiry and
  // the snapshot's spot, rate and dividend yield; nothing for a quote without an implied
  // volatility. REQUIRES: years() > 0.
  std::span<const std::optional<double>> deltas(types::OptionType right) const;

  // deltas(right)[i] alone, solved on first use (or taken from deltas(right) when that was
  // filled first): what a search that solves only a few quotes asks. REQUIRES: years() > 0
  // and i < quotes(right).size().
  std::optional<double> delta(types::OptionType right, std::size_t i) const;

  // Whether some quote of `right` has a delta (one of deltas(right) is not nothing), at the
  // cost of solving quotes until one has one. What tells whether a delta leg can take a
  // strike here without choosing it. REQUIRES: years() > 0.
  bool any_delta(types::OptionType right) const;

  // The snapshot's spot, rate and yield with years() to expiry: the terms every delta of
  // this expiry is computed with.
  math::ExpiryTerms terms() const;

  const market::Snapshot& snapshot() const { return *snapshot_; }

  // search() for `right` and `target`, run by the first thread that asks and kept for every
  // later one (the runs of a sweep at one bar ask alike): a thread that asks while it runs
  // waits for it. Any answer that search() may give must do for every asker (a choice is a
  // function of the expiry, the right and the target; any bracket found holds), so that which
  // thread runs it changes no result. A few answers per expiry are kept (beyond, each asker
  // runs its own), and one whose search threw is not kept.
  template <class Search>
  DeltaChoice nearest_kept(types::OptionType right, double target, Search&& search) const {
    return kept(Kind::kChoice, right, target, search).choice;
  }
  template <class Search>
  std::optional<DeltaBracket> bracket_kept(types::OptionType right, double target,
                                           Search&& search) const {
    return kept(Kind::kBracket, right, target, search).bracket;
  }

  ~ExpiryQuotes();

 private:
  friend class SnapshotIndex;

  // Lists the quotes by right, with their strikes' range, on first use.
  void list() const;
  // The delta of the i-th quote of `right`, with this expiry's terms.
  std::optional<double> delta_of(types::OptionType right, std::size_t i,
                                 const math::ExpiryTerms& terms) const;
  // Sizes the deltas of `right` (and their states) once.
  void size_deltas(std::size_t r) const;
  // Makes deltas_[r][i] the delta of that quote: solves it unless it is there, and stores it
  // unless another thread is storing it (which then waits when `wait` holds, so that the
  // slot is filled on return). Answers the delta. `terms` are terms().
  std::optional<double> settle(types::OptionType right, std::size_t i, bool wait,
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
  // Per delta: empty, being stored by one thread, or stored (readable by every thread).
  mutable std::unique_ptr<std::atomic<std::uint8_t>[]> delta_state_[2];
  mutable Once any_once_[2];
  mutable bool any_[2] = {false, false};
  // The answers kept by nearest_kept and bracket_kept, made on first use.
  enum class Kind : std::uint8_t { kChoice, kBracket };
  struct Answer {
    DeltaChoice choice;
    std::optional<DeltaBracket> bracket;
  };
  struct Kept {
    enum : std::uint8_t { kFree, kClaimed, kRunning, kDone, kDropped };
    std::atomic<std::uint8_t> state{kFree};
    Kind kind = Kind::kChoice;
    types::OptionType right = types::OptionType::Call;
    std::uint64_t target = 0;  // the bits of the target
    Answer answer;
  };
  static constexpr std::size_t kKept = 4;
  struct KeptSlots {
    Kept slots[kKept];
  };
  KeptSlots& kept_slots() const;
  template <class Search>
  Answer kept(Kind kind, types::OptionType right, double target, Search& search) const;
  mutable std::atomic<KeptSlots*> kept_{nullptr};
};

template <class Search>
ExpiryQuotes::Answer ExpiryQuotes::kept(Kind kind, types::OptionType right, double target,
                                        Search& search) const {
  const auto run = [&] {
    Answer a;
    if constexpr (std::is_same_v<decltype(search()), DeltaChoice>) {
      a.choice = search();
    } else {
      a.bracket = search();
    }
    return a;
  };
  const auto bits = std::bit_cast<std::uint64_t>(target);
  const auto settled = [](const Kept& k, std::uint8_t below) {
    std::uint8_t s;
    while (!spin_until([&] { return (s = k.state.load(std::memory_order_acquire)) >= below; })) {
      std::this_thread::yield();
    }
    return s;
  };
  for (Kept& k : kept_slots().slots) {
    std::uint8_t s = k.state.load(std::memory_order_acquire);
    if (s == Kept::kFree &&
        k.state.compare_exchange_strong(s, Kept::kClaimed, std::memory_order_acquire)) {
      k.kind = kind;
      k.right = right;
      k.target = bits;
      k.state.store(Kept::kRunning, std::memory_order_release);
      try {
        k.answer = run();
      } catch (...) {
        k.state.store(Kept::kDropped, std::memory_order_release);
        throw;
      }
      k.state.store(Kept::kDone, std::memory_order_release);
      return k.answer;
    }
    // Claimed: its key is being written.
    if (s == Kept::kClaimed) s = settled(k, Kept::kRunning);
    if (k.kind != kind || k.right != right || k.target != bits) continue;
    if (s == Kept::kRunning) s = settled(k, Kept::kDone);
    if (s == Kept::kDone) return k.answer;
    break;  // dropped
  }
  return run();
}

// The expiries of one snapshot, in the order of their first quote. Borrows the snapshot.
class SnapshotIndex {
 public:
  explicit SnapshotIndex(const market::Snapshot& snapshot);

  std::span<const ExpiryQuotes> expiries() const { return {groups_.get(), count_}; }
  // expiries()[k].expiry() for every k, side by side: what choosing an expiry reads.
  std::span<const market::DayNumber> expiry_days() const { return days_; }

 private:
  std::unique_ptr<ExpiryQuotes[]> groups_;
  std::size_t count_ = 0;
  std::vector<market::DayNumber> days_;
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

  // Builds the index of snapshot i unless it is built or another thread is building it,
  // without waiting, and answers it when this call built it. The runs of a sweep that are
  // refused bar after bar reach each bar together, and all but one would wait there while
  // that one builds; building a later bar meanwhile takes that build off their way. Nothing
  // for an index for one run. REQUIRES: i < snapshots().size().
  const SnapshotIndex* build_ahead(std::size_t i) const;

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
