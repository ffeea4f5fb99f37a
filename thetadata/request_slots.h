// How many requests of one client may be at the terminal at once, counted across every
// thread that shares the client: the day threads of a load and each one's per-expiration
// waves.
//
// The terminal takes only so many requests at a time. Version 3 runs 1, 2, 4 or 8 at once
// by the account's tier and holds up to 16 more in its default queue; a request beyond the
// queue may be answered 429. Version 2 serves its HTTP_CONCURRENCY, 4 by default, and
// requests beyond that may time out. A fetch takes a slot for each attempt it sends and
// gives it back once that answer's body is read, so a request that pauses before a retry
// holds none.
//
// A wait for a slot ends early when the stop signal is raised (seen within
// feed::http::StopSignal::kPoll): the slot given then holds nothing, and the request goes
// to the transport, which has stopped too and refuses it at once.
//
// Thread safety: take() may be called from many threads at once; a Slot is given back on
// the thread that holds it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "feed/http/stop_signal.h"

namespace thetadata {

class RequestSlots {
 public:
  // One slot taken from `slots`, given back when it is destroyed; or nothing, when the wait
  // was stopped.
  class [[nodiscard]] Slot {
   public:
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot();

    bool held() const { return from_ != nullptr; }

   private:
    friend class RequestSlots;
    explicit Slot(const RequestSlots* from) : from_(from) {}
    const RequestSlots* from_;
  };

  // REQUIRES: count > 0.
  RequestSlots(std::size_t count, feed::http::StopSignal stop);

  RequestSlots(const RequestSlots&) = delete;
  RequestSlots& operator=(const RequestSlots&) = delete;

  // Waits until a slot is free and takes it, or until the stop signal is raised.
  Slot take() const;

 private:
  void give_back() const;

  const feed::http::StopSignal stop_;
  mutable std::mutex mutex_;
  mutable std::condition_variable freed_;
  mutable std::size_t free_;
};

}  // namespace thetadata
