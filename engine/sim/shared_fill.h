// Filling a table once, with every thread that needs it taking part.
//
// The chain index computes the delta of every quote of an expiry the first time a run
// asks for them. In a parameter sweep the runs walk the chain side by side, so the runs of
// several threads ask for the same bar's deltas at about the same moment: with a plain
// once-flag one thread would solve them all while the others wait. Here every caller takes
// the next chunk of items that nobody has taken, fills it, and goes on until none is left;
// then it waits only for the chunks that others are still filling (spinning a moment
// first, spin.h). A lone caller fills the whole table in order, as a plain loop would.
//
// Contract: call(n, fill) returns once fill(i) has run exactly once for every i < n, by
// some caller, and everything those calls wrote is visible to the caller. Every call on
// one object passes the same n and fills the same items; fill must not throw. Thread-safe;
// not copyable.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "engine/sim/spin.h"

namespace engine::sim {

class SharedFill {
 public:
  SharedFill() = default;
  SharedFill(const SharedFill&) = delete;
  SharedFill& operator=(const SharedFill&) = delete;

  template <class F>
  void call(std::size_t n, F&& fill) {
    const std::size_t chunks = (n + kChunk - 1) / kChunk;
    if (done_.load(std::memory_order_acquire) == chunks) [[likely]] {
      return;
    }
    for (std::size_t c = next_.fetch_add(1, std::memory_order_relaxed); c < chunks;
         c = next_.fetch_add(1, std::memory_order_relaxed)) {
      const std::size_t end = std::min(n, (c + 1) * kChunk);
      for (std::size_t i = c * kChunk; i < end; ++i) fill(i);
      // The last chunk wakes the callers waiting for the others; seq_cst with the waiters'
      // count, so that either the finisher sees a waiter or the waiter sees the end.
      if (done_.fetch_add(1) + 1 == chunks && waiting_.load() > 0) done_.notify_all();
    }
    // What others still fill is a chunk each at most.
    if (spin_until([&] { return done_.load() == chunks; })) return;
    waiting_.fetch_add(1);
    for (std::size_t done; (done = done_.load()) != chunks;) done_.wait(done);
    waiting_.fetch_sub(1);
  }

 private:
  // Items per chunk: enough implied-volatility solves (some microseconds) that taking a
  // chunk costs little beside filling it, few enough that a bar's few hundred quotes give
  // every thread of a sweep a share.
  static constexpr std::size_t kChunk = 8;

  std::atomic<std::size_t> next_{0};  // the next chunk nobody has taken
  std::atomic<std::size_t> done_{0};  // chunks filled
  std::atomic<std::size_t> waiting_{0};
};

}  // namespace engine::sim
