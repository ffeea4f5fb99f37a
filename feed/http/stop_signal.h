// A request to stop everything one chain load sends: the load's cancel flag, as the HTTP
// transport and the vendor clients' retry pauses read it.
//
// A transport made with a raised signal sends nothing more and abandons the transfers it
// has under way (agent_transport.h); a retry pause through wait() ends early. Both are
// seen within about a tenth of a second of the flag being set, so a cancelled load ends
// long before a slow vendor would have answered.
//
// A default StopSignal is never raised. One made from a flag borrows it: the flag must
// outlive the signal and its copies. The flag may be set from any thread at any time
// (it is only read here, without ordering); every member may be called from many threads
// at once.
#pragma once

#include <atomic>
#include <chrono>

namespace feed::http {

class StopSignal {
 public:
  // How often a pause looks at the flag.
  static constexpr std::chrono::milliseconds kPoll{50};

  StopSignal() = default;
  explicit StopSignal(const std::atomic<bool>& flag) : flag_(&flag) {}

  bool raised() const { return flag_ != nullptr && flag_->load(std::memory_order_relaxed); }

  // Sleeps for `pause`, or until the signal is raised, whichever comes first.
  void wait(std::chrono::milliseconds pause) const;

 private:
  const std::atomic<bool>* flag_ = nullptr;
};

// The failure text of a request that was stopped, before it was sent or while it ran.
inline constexpr const char* kStoppedText = "the request was stopped";

}  // namespace feed::http
