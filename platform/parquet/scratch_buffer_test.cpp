#include "platform/parquet/scratch_buffer.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform::parquet {
namespace {

TEST(ScratchBuffer, NextBufferOnTheThreadReusesTheMemoryOfTheLast) {
  const std::uint8_t* first;
  {
    ScratchBuffer a;
    first = a.reserve(1 << 20);
  }
  ScratchBuffer b;
  EXPECT_EQ(b.reserve(1000), first);  // the smallest kept buffer that fits
  EXPECT_EQ(b.reserve(1 << 20), first);
}

TEST(ScratchBuffer, BufferDestroyedAtThreadExitAfterTheStoreIsFreed) {
  // A thread-local buffer outlives the thread's store; its destruction must not touch it.
  std::thread([] {
    thread_local ScratchBuffer late;
    late.reserve(64);
    ScratchBuffer early;
    early.reserve(64);
  }).join();
}

}  // namespace
}  // namespace platform::parquet
