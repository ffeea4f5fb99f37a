// The once flag under contention (waiting and trying callers), and after a first call that
// throws.
#include "engine/sim/once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace engine::sim {
namespace {

TEST(Once, RunsOnceAndEveryCallerSeesWhatItWrote) {
  for (int round = 0; round < 200; ++round) {
    Once once;
    std::atomic<int> runs = 0;
    int written = 0;  // plain: published by the flag alone
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // Half the threads first try without waiting: they share the flag with the others.
      threads.emplace_back([&, t] {
        const auto write = [&] {
          ++runs;
          std::this_thread::yield();  // let the others arrive and wait
          written = 42;
        };
        if (t % 2) once.try_call(write);
        once.call(write);
        if (written != 42) ++wrong;
      });
    }
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(runs, 1);
    ASSERT_EQ(wrong, 0);
  }
}

TEST(Once, AFirstCallThatThrowsLeavesTheFlagUnused) {
  Once once;
  EXPECT_THROW(once.call([] { throw std::runtime_error("no room"); }), std::runtime_error);
  int runs = 0;
  once.call([&] { ++runs; });
  once.call([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace engine::sim
