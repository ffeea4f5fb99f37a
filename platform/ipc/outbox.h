// The one way back from the back end to a page: every answer and every channel message of
// a page view goes through one FIFO, so a channel's messages reach the page in the order
// sent and before the answer of the call that carries the channel.
//
// Any thread queues (a Reply's resolve or reject, a Channel's send); the host's main
// thread drains (drain()) and hands the items to its Transport in queue order. The
// messages queued before an answer leave first, as one batch; the answer then names that
// batch ("after", wire.h), and the bridge settles it only once the batch is handled, so
// the order holds even where the transport would deliver the two out of order.
//
// Page loads: the host calls new_page() whenever its view commits a new document. Every
// Request built here belongs to the page load that was current when it arrived; a
// channel message meant for an earlier load is dropped, never delivered to the new one
// (a sender is never told: the load that sends it goes on). An answer for an earlier load
// still goes to its own transport handle, which settles nothing any more.
//
// Answers: each Request's Reply takes effect once; a Reply destroyed unanswered answers
// the plain text "the command ended without an answer".
//
// Lifetime: the host keeps the Outbox (shared: Replies, Pages and Channels hold it too)
// and calls close() before its transport goes. Items queued after close() are dropped:
// their transport handles are released when queued on the main thread, and deliberately
// not released from any other thread (the process is ending, and a handle may only be
// released on the main thread).
//
// Thread safety: new_page, request, drain and close on the host's main thread; Reply,
// Page and Channel from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ipc/request.h"

namespace platform::ipc {

// The transport's handle of one request: answers it once, on the main thread, and is
// destroyed there.
class PendingAnswer {
 public:
  virtual ~PendingAnswer() = default;
  virtual void answer(std::string text) = 0;  // the answer text (wire.h: encode_answer)
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Hands batch `seq` (1, 2, ... for each page load) of channel messages to the current
  // page: window.__QUANDREL_RECEIVE__(seq, batch). Main thread.
  virtual void send_batch(std::uint64_t seq, std::string batch) = 0;
};

class Outbox : public std::enable_shared_from_this<Outbox> {
 public:
  // `wake` is called (from any thread, without a lock held) when the queue stops being
  // empty; it must make drain() run soon on the main thread, never call it in place.
  static std::shared_ptr<Outbox> create(Transport& transport, std::function<void()> wake);

  void new_page();

  // The Request of the current page for `command` with its argument text, answered
  // through `pending`.
  Request request(std::string command, std::string arguments,
                  std::unique_ptr<PendingAnswer> pending);

  void drain();
  void close();

  // Queueing, for the Reply and Channel of this outbox.
  void queue_answer(std::uint64_t page, std::unique_ptr<PendingAnswer> pending, bool ok,
                    std::string value);
  void queue_message(std::uint64_t page, std::uint64_t channel, std::string message);
  std::uint64_t current_page() const { return page_.load(std::memory_order_acquire); }

 private:
  Outbox(Transport& transport, std::function<void()> wake)
      : transport_(transport), wake_(std::move(wake)) {}

  struct Item {
    std::uint64_t page;
    std::uint64_t channel;                   // for a message
    std::unique_ptr<PendingAnswer> pending;  // for an answer
    bool ok;
    std::string text;
  };
  void queue(Item item);

  Transport& transport_;
  std::function<void()> wake_;
  std::atomic<std::uint64_t> page_{1};
  std::uint64_t batches_sent_ = 0;  // to the current page; main thread

  std::mutex mutex_;
  std::deque<Item> queue_;
  bool closed_ = false;
  std::thread::id main_thread_;  // the thread that closed the outbox
};

}  // namespace platform::ipc
