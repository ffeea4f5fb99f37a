/*
 * Tests RequestSlots across threads: a take beyond the count blocks until a slot's destructor
 * gives one back, and raising the stop signal ends a blocked take with a slot that holds nothing.
 */
#include "thetadata/request_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace thetadata {
namespace {

using namespace std::chrono_literals;

TEST(RequestSlots, ATakeBeyondTheCountWaitsForASlotGivenBack) {
  const RequestSlots slots(2, {});
  std::future<bool> third;
  {
    const RequestSlots::Slot first = slots.take();
    const RequestSlots::Slot second = slots.take();
    EXPECT_TRUE(first.held() && second.held());
    third = std::async(std::launch::async, [&] { return slots.take().held(); });
    EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout) << "a third slot was given";
  }
  // first and second are destroyed at the end of the block above, which gives their slots back, so
  // the waiting third take now gets one.
  EXPECT_TRUE(third.get());
}

TEST(RequestSlots, AStopEndsTheWaitWithASlotThatHoldsNothing) {
  std::atomic<bool> stop = false;
  const RequestSlots slots(1, feed::http::StopSignal(stop));
  const RequestSlots::Slot only = slots.take();
  auto waiting = std::async(std::launch::async, [&] { return slots.take().held(); });
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  stop = true;
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(slots.take().held());  // and at once, once stopped
}

}  // namespace
}  // namespace thetadata
