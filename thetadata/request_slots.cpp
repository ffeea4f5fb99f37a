#include "thetadata/request_slots.h"

namespace thetadata {

RequestSlots::Slot::~Slot() {
  if (from_ != nullptr) from_->give_back();
}

RequestSlots::RequestSlots(std::size_t count, feed::http::StopSignal stop)
    : stop_(stop), free_(count) {}

RequestSlots::Slot RequestSlots::take() const {
  std::unique_lock lock(mutex_);
  // The stop flag is read, not signalled: the wait looks at it as often as a pause does.
  while (free_ == 0) {
    if (stop_.raised()) return Slot(nullptr);
    freed_.wait_for(lock, feed::http::StopSignal::kPoll);
  }
  --free_;
  return Slot(this);
}

void RequestSlots::give_back() const {
  {
    const std::lock_guard lock(mutex_);
    ++free_;
  }
  freed_.notify_one();
}

}  // namespace thetadata
