// A flag that runs a function once and publishes what it did to every thread that asks
// after: std::call_once without its system call.
//
// glibc's pthread_once, under std::call_once, wakes waiters with a futex call after every
// first run, whether or not any thread waits; the chain index runs a first call for every
// snapshot and every expiry and right that a backtest looks at, and those calls cost a
// twentieth of a run on the default chain. This flag wakes only when a thread waits, and a
// thread spins a moment before it waits (spin.h).
//
// Contract: call(f) runs f unless a call on this flag has returned normally; a concurrent
// call waits until the running one ends; everything f wrote is visible to every caller
// that returns. When f throws, the flag is left as if never called (a later call runs
// again) and the exception propagates, as std::call_once does. try_call(f) runs f only when
// no call has run or is running, and never waits: what a thread does for others ahead of
// need. Thread-safe; not copyable.
#pragma once

#include <atomic>

#include "engine/sim/spin.h"

namespace engine::sim {

class Once {
 public:
  Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  template <class F>
  void call(F&& f) {
    if (state_.load(std::memory_order_acquire) != kDone) [[unlikely]] {
      first_call(f);
    }
  }

  template <class F>
  void try_call(F&& f) {
    int s = kIdle;
    if (state_.load(std::memory_order_relaxed) == kIdle &&
        state_.compare_exchange_strong(s, kRunning, std::memory_order_acquire)) {
      run(f);
    }
  }

 private:
  enum : int { kIdle, kRunning, kWaited, kDone };  // kWaited: running, and a thread waits

  template <class F>
  void first_call(F& f) {
    int s = state_.load(std::memory_order_acquire);
    while (s != kDone) {
      if (s == kIdle) {
        if (state_.compare_exchange_weak(s, kRunning, std::memory_order_acquire)) return run(f);
        continue;  // s holds what the flag is now
      }
      if (s == kRunning) {
        if (spin_until([&] { return (s = state_.load(std::memory_order_acquire)) != kRunning; })) {
          continue;
        }
        if (!state_.compare_exchange_weak(s, kWaited, std::memory_order_relaxed)) continue;
      }
      state_.wait(kWaited, std::memory_order_acquire);
      s = state_.load(std::memory_order_acquire);
    }
  }

  template <class F>
  void run(F& f) {
    try {
      f();
    } catch (...) {
      end(kIdle);
      throw;
    }
    end(kDone);
  }

  void end(int next) {
    if (state_.exchange(next, std::memory_order_acq_rel) == kWaited) state_.notify_all();
  }

  std::atomic<int> state_{kIdle};
};

}  // namespace engine::sim
