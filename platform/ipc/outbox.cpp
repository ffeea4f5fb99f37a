/*
 * Builds Requests whose Reply, Page and Channel all feed one mutex-guarded queue in the shared
 * Outbox, each item tagged with the page load that was current when its Request was made. Any
 * thread queues, and the first item into an empty queue calls wake. drain, on the main thread,
 * swaps out the whole queue and joins consecutive messages of the current load into one JSON-array
 * batch. Each answer first flushes the batch queued before it, so the answer can name that batch's
 * number.
 */
#include "platform/ipc/outbox.h"

#include "platform/ipc/wire.h"

namespace platform::ipc {
namespace {

class OutboxReply final : public Reply {
 public:
  OutboxReply(std::shared_ptr<Outbox> outbox, std::uint64_t page,
              std::unique_ptr<PendingAnswer> pending)
      : outbox_(std::move(outbox)), page_(page), pending_(std::move(pending)) {}
  // A Reply destroyed unanswered still answers once, with a rejection; after resolve or reject
  // this call does nothing.
  ~OutboxReply() override { settle(false, "\"the command ended without an answer\""); }

  void resolve(std::string json) override { settle(true, std::move(json)); }
  void reject(std::string json) override { settle(false, std::move(json)); }

 private:
  void settle(bool ok, std::string json) {
    // exchange lets the first settle win even when threads race; every later call, including the
    // destructor's, returns here without touching pending_.
    if (answered_.exchange(true)) return;
    outbox_->queue_answer(page_, std::move(pending_), ok, std::move(json));
  }

  std::shared_ptr<Outbox> outbox_;
  std::uint64_t page_;
  std::unique_ptr<PendingAnswer> pending_;
  std::atomic<bool> answered_{false};
};

class OutboxChannel final : public Channel {
 public:
  OutboxChannel(std::shared_ptr<Outbox> outbox, std::uint64_t page, std::uint64_t id)
      : outbox_(std::move(outbox)), page_(page), id_(id) {}

  void send(std::string json) override {
    // Checked again when the queue is drained; this only spares the copy for a page
    // that has gone.
    if (outbox_->current_page() != page_) return;
    outbox_->queue_message(page_, id_, std::move(json));
  }

 private:
  std::shared_ptr<Outbox> outbox_;
  std::uint64_t page_;
  std::uint64_t id_;
};

class OutboxPage final : public Page {
 public:
  OutboxPage(std::shared_ptr<Outbox> outbox, std::uint64_t page)
      : outbox_(std::move(outbox)), page_(page) {}

  // Every id names a channel of the page: the bridge ignores messages for an id it never
  // handed out.
  std::optional<std::unique_ptr<Channel>> channel(std::uint64_t id) override {
    return std::make_unique<OutboxChannel>(outbox_, page_, id);
  }

 private:
  std::shared_ptr<Outbox> outbox_;
  std::uint64_t page_;
};

}  // namespace

std::shared_ptr<Outbox> Outbox::create(Transport& transport, std::function<void()> wake) {
  return std::shared_ptr<Outbox>(new Outbox(transport, std::move(wake)));
}

void Outbox::new_page() {
  page_.fetch_add(1, std::memory_order_acq_rel);
  // Resetting the counter makes the next load's first batch number 1.
  batches_sent_ = 0;
}

Request Outbox::request(std::string command, std::string arguments,
                        std::unique_ptr<PendingAnswer> pending) {
  std::uint64_t page = current_page();
  auto self = shared_from_this();
  return Request{std::move(command), std::move(arguments),
                 std::make_unique<OutboxReply>(self, page, std::move(pending)),
                 std::make_shared<OutboxPage>(self, page)};
}

void Outbox::queue_answer(std::uint64_t page, std::unique_ptr<PendingAnswer> pending, bool ok,
                          std::string value) {
  // Channel 0 only fills the field: drain tells answers from messages by whether pending is set.
  queue(Item{page, 0, std::move(pending), ok, std::move(value)});
}

void Outbox::queue_message(std::uint64_t page, std::uint64_t channel, std::string message) {
  queue(Item{page, channel, nullptr, true, std::move(message)});
}

void Outbox::queue(Item item) {
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      // See the header: a handle is released only on the main thread.
      if (std::this_thread::get_id() != main_thread_) (void)item.pending.release();
      return;
    }
    was_empty = queue_.empty();
    queue_.push_back(std::move(item));
  }
  // Only the step from empty to non-empty wakes, so one drain serves a whole run of items; wake is
  // called after the lock is released.
  if (was_empty) wake_();
}

void Outbox::drain() {
  std::deque<Item> items;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    items.swap(queue_);
  }
  // Items are judged against the load current when drain runs, not when they were queued.
  const std::uint64_t page = current_page();
  std::string batch;
  auto flush = [&] {
    if (batch.empty()) return;
    batch += ']';
    transport_.send_batch(++batches_sent_, std::move(batch));
    batch.clear();
  };
  for (auto& item : items) {
    if (item.pending) {
      flush();
      item.pending->answer(
          encode_answer(item.page == page ? batches_sent_ : 0, item.ok, item.text));
      item.pending.reset();
    } else if (item.page == page) {
      // Each message adds two array elements, the channel id and then its JSON text, so channel 7
      // sending 1 and then 2 gives [7,1,7,2].
      batch += batch.empty() ? '[' : ',';
      batch += std::to_string(item.channel);
      batch += ',';
      batch += item.text;
    }
  }
  flush();
}

void Outbox::close() {
  std::deque<Item> items;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    main_thread_ = std::this_thread::get_id();
    // The swapped-out items are destroyed when this function returns, so their pending handles are
    // released on the thread that closed the outbox.
    items.swap(queue_);
  }
  // On the main thread: the handles queued so far may be released here.
}

}  // namespace platform::ipc
