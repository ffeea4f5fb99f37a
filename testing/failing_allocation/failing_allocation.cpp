/*
 * Counts allocations per thread through the replaced global operator new, and refuses one of them.
 * The constructor arms a thread_local countdown, and refuse_now consumes one step of it on each
 * allocation. allocate serves every other request from malloc or posix_memalign, so every delete
 * form can release with free. The throwing forms turn a refusal into std::bad_alloc, and the
 * nothrow forms answer null.
 */
#include "testing/failing_allocation/failing_allocation.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace testing_support {

namespace {

// Allocations still to serve before the refusal; negative when none is armed.
thread_local std::int64_t served_before_refusal = -1;
// Reset only by the constructor, so it still reports the refusal after the countdown is spent.
thread_local bool was_refused = false;

// Whether this allocation is the one to refuse.
bool refuse_now() {
  if (served_before_refusal < 0) return false;
  // With served = 2, the first two calls see 2 and 1 and pass. The third sees 0 and is refused,
  // and the post-decrement leaves -1, which disarms the countdown for every later call.
  if (served_before_refusal-- > 0) return false;
  was_refused = true;
  return true;
}

void* allocate(std::size_t size, std::size_t alignment) {
  if (refuse_now()) return nullptr;
  // malloc may answer null for zero bytes, and that would be taken as a refusal and thrown as
  // bad_alloc.
  if (size == 0) size = 1;
  // malloc already meets the fundamental alignment; only larger alignments go through
  // posix_memalign.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* p = allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// was_refused is cleared before arming, so a refusal under an earlier object does not show here.
FailingAllocation::FailingAllocation(std::size_t served) {
  was_refused = false;
  served_before_refusal = static_cast<std::int64_t>(served);
}

// Disarms the countdown even when the refusal was never reached.
FailingAllocation::~FailingAllocation() { served_before_refusal = -1; }

bool FailingAllocation::refused() const { return was_refused; }

}  // namespace testing_support

// The replacements, every form of them, so that no allocation of the program takes another
// allocator's path.
namespace {
// The alignment given for the forms that carry no align_val_t; it keeps them on the malloc path.
constexpr std::size_t kPlain = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) { return testing_support::allocate_or_throw(size, kPlain); }
void* operator new[](std::size_t size) { return testing_support::allocate_or_throw(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) {
  return testing_support::allocate_or_throw(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return testing_support::allocate_or_throw(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return testing_support::allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return testing_support::allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return testing_support::allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return testing_support::allocate(size, static_cast<std::size_t>(a));
}

// Every pointer came from malloc or posix_memalign, and both are released with free, so each size
// and alignment argument is ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
