// One allocation refused on demand, for tests of what a reader does when memory runs out at
// any point: while a FailingAllocation lives, the n-th allocation by operator new on its
// thread throws std::bad_alloc (or answers null, for the nothrow forms), and every other
// allocation is served as usual.
//
// A test program that links it (the library quandrel_failing_allocation) gets its
// replacements of the global operator new and delete, every form of them, which serve every
// allocation from malloc and free as the standard library's do. Allocations by malloc
// itself (a C library's, libzstd's) are not counted.
//
// Thread safety: the count and the refusal belong to the thread that made the object;
// other threads allocate as usual.
#pragma once

#include <cstddef>

namespace testing_support {

class FailingAllocation {
 public:
  // Refuses the allocation after the next `served` ones on this thread.
  explicit FailingAllocation(std::size_t served);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the allocation has been refused (false: fewer than served + 1 were made).
  bool refused() const;
};

}  // namespace testing_support
