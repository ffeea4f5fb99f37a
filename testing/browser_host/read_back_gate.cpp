/*
 * Lets a test pause a load at its read-back by wrapping a Page so that every Channel it opens
 * checks each outgoing message. A load-progress message carrying `reading` is first passed to the
 * real channel, and then the sending thread blocks on the shared State until `held` is false.
 * hold() and open() flip that flag under the mutex, and open() also wakes every waiter. The State
 * is shared by pointer with each wrapped page and channel, which is why they keep working after
 * the gate is destroyed.
 */
#include "testing/browser_host/read_back_gate.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "app/loading/load_progress.h"
#include "platform/json/json.h"

namespace browser_host {

// One State per gate, reached through shared_ptr from the gate and every wrapper. Readers in
// send() and writers in hold()/open() touch `held` only under `mutex`.
struct ReadBackGate::State {
  std::mutex mutex;
  std::condition_variable opened;
  bool held = false;
};

namespace {

using State = ReadBackGate::State;

// Whether `message` is the one a load sends right before its read-back.
bool before_read_back(const std::string& message) {
  // A message that does not parse as LoadProgress, or one without `reading`, is sent through with
  // no wait.
  const auto progress = platform::json::from_text<quandrel_lib::LoadProgress>(message);
  return progress && progress->reading.has_value();
}

class GatedChannel final : public platform::ipc::Channel {
 public:
  GatedChannel(std::unique_ptr<platform::ipc::Channel> channel, std::shared_ptr<State> state)
      : channel_(std::move(channel)), state_(std::move(state)) {}

  void send(std::string json) override {
    // Checked before `json` is moved into the inner channel, because a moved-from string's
    // contents are unspecified.
    const bool reading = before_read_back(json);
    // The message goes out before the wait, so the page already shows the reading line while this
    // thread blocks.
    channel_->send(std::move(json));
    if (!reading) return;
    std::unique_lock lock(state_->mutex);
    // The predicate makes a spurious wake-up wait again, and it returns at once when open() ran
    // before this point.
    state_->opened.wait(lock, [&] { return !state_->held; });
  }

 private:
  std::unique_ptr<platform::ipc::Channel> channel_;
  std::shared_ptr<State> state_;
};

class GatedPage final : public platform::ipc::Page {
 public:
  GatedPage(std::shared_ptr<platform::ipc::Page> page, std::shared_ptr<State> state)
      : page_(std::move(page)), state_(std::move(state)) {}

  std::optional<std::unique_ptr<platform::ipc::Channel>> channel(std::uint64_t id) override {
    auto channel = page_->channel(id);
    // When the inner page opens no channel, its empty optional is returned unwrapped.
    if (!channel) return channel;
    return std::make_unique<GatedChannel>(std::move(*channel), state_);
  }

 private:
  std::shared_ptr<platform::ipc::Page> page_;
  std::shared_ptr<State> state_;
};

}  // namespace

ReadBackGate::ReadBackGate() : state_(std::make_shared<State>()) {}

void ReadBackGate::hold() {
  const std::lock_guard lock(state_->mutex);
  state_->held = true;
}

void ReadBackGate::open() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->held = false;
  }
  state_->opened.notify_all();
}

std::shared_ptr<platform::ipc::Page> ReadBackGate::wrap(
    std::shared_ptr<platform::ipc::Page> page) const {
  if (!page) return page;
  return std::make_shared<GatedPage>(std::move(page), state_);
}

}  // namespace browser_host
