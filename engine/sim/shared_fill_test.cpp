/*
 * Checks SharedFill's contract. Eight threads call it on one table, and each item must be filled
 * exactly once. Each thread must also see the whole table once its call returns, and a lone caller
 * must fill in index order.
 */
#include "engine/sim/shared_fill.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace engine::sim {
namespace {

TEST(SharedFill, EveryItemOnceWhoeverFillsIt) {
  // 0 gives no chunk at all, while 7, 8 and 9 sit on either side of the eight-item chunk.
  for (const std::size_t n : {0u, 1u, 7u, 8u, 9u, 1000u}) {
    SharedFill fill;
    std::vector<int> table(n, 0);
    std::vector<std::atomic<int>> calls(n);
    std::vector<std::thread> threads;
    std::vector<char> complete(8, false);  // not vector<bool>: one byte a thread
    for (std::size_t t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        fill.call(n, [&](std::size_t i) {
          std::this_thread::yield();  // slow enough that the threads overlap
          table[i] = static_cast<int>(i) + 1;
          calls[i].fetch_add(1);
        });
        // Once call returns, the whole table is there, whoever filled it.
        bool all = true;
        for (std::size_t i = 0; i < n; ++i) all = all && table[i] == static_cast<int>(i) + 1;
        complete[t] = all;
      });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(calls[i].load(), 1) << n << " " << i;
    for (std::size_t t = 0; t < 8; ++t) EXPECT_TRUE(complete[t]) << n;
    // After completion a further call must return at once, without calling fill.
    fill.call(n, [](std::size_t) { ADD_FAILURE() << "filled twice"; });
  }
}

TEST(SharedFill, ALoneCallerFillsInOrder) {
  SharedFill fill;
  std::vector<std::size_t> order;
  // 20 items form three chunks, taken one after another by the single caller.
  fill.call(20, [&](std::size_t i) { order.push_back(i); });
  ASSERT_EQ(order.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace engine::sim
