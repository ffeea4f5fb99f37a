/*
 * Tests map_range and map through the process-wide pool. The results keep input order at any
 * thread count, and an empty job answers no values. The first failure stops later items and is
 * never lost, a thrown exception becomes the job's failure, and jobs nested inside items complete.
 */
#include "platform/pool/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::pool {
namespace {

using Result = std::expected<int, std::string>;

TEST(Pool, KeepsInputOrderWithAnyThreadCount) {
  std::vector<int> expected;
  for (int i = 0; i < 5000; ++i) expected.push_back(i * i);
  // The test runs with one thread, two threads and all threads; i*i stays within int up to 4999
  // squared, which is 24,990,001.
  for (unsigned threads : {1u, 2u, thread_count()}) {
    auto got = with_threads(threads, [] {
      return map_range(5000, [](std::size_t i) -> Result { return static_cast<int>(i * i); });
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, expected) << threads << " threads";
  }
}

TEST(Pool, MapsASpan) {
  std::vector<std::string> words = {"a", "bb", "ccc"};
  auto got = map(std::span<const std::string>(words),
                 [](const std::string& w) -> Result { return static_cast<int>(w.size()); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (std::vector<int>{1, 2, 3}));
}

TEST(Pool, EmptyJobAnswersNoValues) {
  auto got = map_range(0, [](std::size_t) -> Result { return 1; });
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->empty());
}

TEST(Pool, FirstFailureWinsAndStopsTheRest) {
  // With one thread the items run in order, so the first failure is item 10 and nothing
  // after it starts.
  std::atomic<int> ran{0};
  auto got = with_threads(1, [&] {
    return map_range(10000, [&](std::size_t i) -> Result {
      ran.fetch_add(1);
      // Every item from 10 on fails, and ran counts items 0 to 10, which is the 11 expected below.
      if (i >= 10) return std::unexpected("item " + std::to_string(i));
      return 0;
    });
  });
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "item 10");
  EXPECT_EQ(ran.load(), 11);
}

TEST(Pool, OneFailureAmongManyIsNeverLost) {
  for (int round = 0; round < 50; ++round) {
    // This runs in the full pool, where items race. Only item 1234 fails, so the error is certain,
    // and fifty rounds give the claim many chances to be lost.
    auto got = map_range(2000, [&](std::size_t i) -> Result {
      if (i == 1234) return std::unexpected(std::string("the one"));
      return 0;
    });
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "the one");
  }
}

TEST(Pool, ExceptionBecomesTheJobsFailure) {
  std::atomic<int> ran{0};
  auto job = [&] {
    return with_threads(1, [&] {
      return map_range(100, [&](std::size_t i) -> Result {
        ran.fetch_add(1);
        if (i == 3) throw std::runtime_error("boom");
        return 0;
      });
    });
  };
  // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the
  // exception.
  EXPECT_THROW(
      {
        try {
          (void)job();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "boom");
          throw;
        }
      },
      std::runtime_error);
  // With one thread, items 0 to 3 ran, and item 4 saw the claim and returned.
  EXPECT_EQ(ran.load(), 4);
}

TEST(Pool, NestedJobsComplete) {
  auto got = map_range(64, [](std::size_t i) -> Result {
    // Each item starts its own job from inside the pool.
    auto inner = map_range(64, [i](std::size_t j) -> Result { return static_cast<int>(i + j); });
    if (!inner) return std::unexpected(inner.error());
    int sum = 0;
    for (int v : *inner) sum += v;
    return sum;
  });
  ASSERT_TRUE(got.has_value());
  // Item i sums i + j for j from 0 to 63, giving 64i plus 2016; for i = 1 that is 2080.
  for (int i = 0; i < 64; ++i) EXPECT_EQ((*got)[i], 64 * i + 63 * 64 / 2);
}

}  // namespace
}  // namespace platform::pool
