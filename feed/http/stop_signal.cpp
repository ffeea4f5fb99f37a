#include "feed/http/stop_signal.h"

#include <algorithm>
#include <thread>

namespace feed::http {

void StopSignal::wait(std::chrono::milliseconds pause) const {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + pause;
  if (flag_ == nullptr) {
    std::this_thread::sleep_until(until);
    return;
  }
  for (Clock::time_point now = Clock::now(); now < until && !raised(); now = Clock::now()) {
    std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kPoll));
  }
}

}  // namespace feed::http
