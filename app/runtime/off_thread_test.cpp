// The pool for blocking work and off_thread: no job waits for another, failures become
// "internal", and a test's own pool ends only once its jobs have.
#include "app/runtime/off_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quandrel_lib {
namespace {

using namespace std::chrono_literals;

TEST(BlockingPool, JobsThatBlockNeverHoldUpAnother) {
  // More blocked jobs than the machine has cores, as loads and open dialogs can be.
  const unsigned blocked = std::thread::hardware_concurrency() * 2 + 2;
  std::latch release(1);
  struct Release {
    std::latch& latch;
    ~Release() { latch.count_down(); }
  };
  runtime::BlockingPool pool;  // destroyed after the release below, before the latch
  // Declared after the pool, so it is destroyed first: the latch opens and the blocked jobs end
  // before ~BlockingPool waits for them, which would otherwise hang.
  const Release on_exit{release};
  std::atomic<unsigned> started = 0;
  for (unsigned i = 0; i < blocked; ++i) {
    pool.submit([&] {
      ++started;
      release.wait();
    });
  }
  std::promise<void> ran;
  // Every earlier worker is blocked on the latch, so this job runs only if the pool starts another
  // worker.
  pool.submit([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(20s), std::future_status::ready);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (started < blocked && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(started, blocked);
  // One worker per blocked job plus the one that ran the extra job, counted while it still waits
  // out its idle life.
  EXPECT_GE(pool.workers(), blocked + 1);
}

TEST(BlockingPool, IdleWorkersEndAndAThrowingJobEndsOnlyItself) {
  // A 20 ms idle life lets the workers end well within the test's wait.
  runtime::BlockingPool pool(20ms);
  std::promise<void> after;
  // The pool catches and drops the exception; the next job still running shows the pool survived
  // it.
  pool.submit([] { throw std::runtime_error("lost"); });
  pool.submit([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(20s), std::future_status::ready);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (pool.workers() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(pool.workers(), 0u);
}

TEST(BlockingPool, DestructionWaitsForRunningJobs) {
  std::atomic<bool> finished = false;
  {
    runtime::BlockingPool pool;
    // The pool is destroyed while this job sleeps, so `finished` is set only if the destructor
    // waited.
    pool.submit([&] {
      std::this_thread::sleep_for(100ms);
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
}

template <class T>
std::expected<T, AppError> through(runtime::BlockingPool& pool,
                                   std::function<std::expected<T, AppError>()> work) {
  std::promise<std::expected<T, AppError>> outcome;
  const auto caller = std::this_thread::get_id();
  // `work` is copied into the closure while `caller` and `outcome` are borrowed, which holds
  // because this function blocks on the future until `then` has run.
  off_thread(
      [&, work] {
        EXPECT_NE(std::this_thread::get_id(), caller);
        return work();
      },
      [&](std::expected<T, AppError> result) { outcome.set_value(std::move(result)); }, pool);
  return outcome.get_future().get();
}

TEST(OffThread, HandsOnTheResultOrTheErrorAndTurnsThrowsIntoInternal) {
  runtime::BlockingPool pool;
  EXPECT_EQ(through<int>(pool, [] { return 7; }), 7);
  EXPECT_EQ(through<int>(pool, [] { return std::unexpected(AppError(app_error::Cancelled{})); }),
            std::unexpected(AppError(app_error::Cancelled{})));
  EXPECT_EQ(
      through<int>(
          pool, []() -> std::expected<int, AppError> { throw std::runtime_error("disk on fire"); }),
      std::unexpected(AppError(app_error::Internal{"disk on fire"})));
  EXPECT_EQ(through<int>(pool, []() -> std::expected<int, AppError> { throw 42; }),
            std::unexpected(AppError(app_error::Internal{"unknown failure"})));
}

}  // namespace
}  // namespace quandrel_lib
