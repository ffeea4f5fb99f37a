/*
 * Test doubles for the IPC layer. TestHost wraps a RecordingReply in a platform::ipc::Request and
 * hands it to a handler. The returned TestCall is settled by the reply's resolve or reject, or
 * rejected when the reply is destroyed unanswered. TestPage keeps a log of channel messages and
 * answers, plus the messages of each channel it opened, in a Shared block under one mutex. Each
 * Sending channel holds that block too, so it keeps working after the page is gone.
 * ScriptedSaveDialog records each save request and answers it with a preset answer.
 */
#include "testing/ipc_test_host.h"

#include <map>
#include <ostream>
#include <utility>

namespace testing_support {

struct TestPage::Shared {
  mutable std::mutex mutex;
  std::vector<std::string> log;
  std::map<std::uint64_t, std::vector<std::string>> channels;
  // Channel ids start at 1 because open_channel increments before use.
  std::uint64_t next = 0;
  bool closed = false;
};

TestPage::TestPage() : shared_(std::make_shared<Shared>()) {}
TestPage::~TestPage() = default;

std::string describe(const IpcAnswer& answer) {
  // For example, "resolved {\"a\":1}" or "rejected \"no\"".
  return (answer.resolved ? "resolved " : "rejected ") + answer.json;
}

void PrintTo(const IpcAnswer& answer, std::ostream* out) { *out << describe(answer); }

std::vector<std::string> TestPage::log() const {
  const std::lock_guard hold(shared_->mutex);
  return shared_->log;
}

std::uint64_t TestPage::open_channel() {
  const std::lock_guard hold(shared_->mutex);
  const std::uint64_t id = ++shared_->next;
  // The id is inserted with an empty message list, so channel(id) and messages(id) find it.
  shared_->channels[id];
  return id;
}

std::string TestPage::channel_argument(std::uint64_t id) {
  // For id 3 this gives the JSON string literal "\"__CHANNEL__:3\"".
  return "\"__CHANNEL__:" + std::to_string(id) + "\"";
}

std::vector<std::string> TestPage::messages(std::uint64_t id) const {
  const std::lock_guard hold(shared_->mutex);
  auto found = shared_->channels.find(id);
  // An unknown id yields an empty list; a known one yields a copy.
  return found == shared_->channels.end() ? std::vector<std::string>() : found->second;
}

void TestPage::close() {
  const std::lock_guard hold(shared_->mutex);
  shared_->closed = true;
}

void TestPage::record(std::string entry) {
  const std::lock_guard hold(shared_->mutex);
  shared_->log.push_back(std::move(entry));
}

std::optional<std::unique_ptr<platform::ipc::Channel>> TestPage::channel(std::uint64_t id) {
  {
    const std::lock_guard hold(shared_->mutex);
    // Only ids returned by open_channel get a channel.
    if (!shared_->channels.contains(id)) return std::nullopt;
  }
  class Sending final : public platform::ipc::Channel {
   public:
    Sending(std::shared_ptr<Shared> shared, std::uint64_t id)
        : shared_(std::move(shared)), id_(id) {}
    void send(std::string json) override {
      const std::lock_guard hold(shared_->mutex);
      // After close, a send is dropped: neither logged nor stored.
      if (shared_->closed) return;
      shared_->log.push_back("message " + std::to_string(id_) + " " + json);
      shared_->channels[id_].push_back(std::move(json));
    }

   private:
    std::shared_ptr<Shared> shared_;
    std::uint64_t id_;
  };
  return std::make_unique<Sending>(shared_, id);
}

std::optional<IpcAnswer> TestCall::wait(std::chrono::milliseconds timeout) {
  std::unique_lock hold(mutex_);
  // On time-out this returns an empty optional.
  changed_.wait_for(hold, timeout, [&] { return answer_.has_value(); });
  return answer_;
}

bool TestCall::answered() const {
  const std::lock_guard hold(mutex_);
  return answer_.has_value();
}

int TestCall::answer_count() const {
  const std::lock_guard hold(mutex_);
  return count_;
}

bool TestCall::dropped() const {
  const std::lock_guard hold(mutex_);
  return dropped_;
}

void TestCall::settle(IpcAnswer answer) {
  {
    const std::lock_guard hold(mutex_);
    // Every settle is counted, including ignored ones, so tests can see a command that answered
    // twice.
    ++count_;
    if (answer_) return;  // later answers are ignored, as the contract's Reply does
    if (page_) page_->record("answer " + std::to_string(id_) + " " + describe(answer));
    answer_ = std::move(answer);
  }
  changed_.notify_all();
}

void TestCall::drop() {
  {
    const std::lock_guard hold(mutex_);
    if (answer_) return;
    dropped_ = true;
    // A dropped call reads as a rejection with this fixed JSON string.
    answer_ = IpcAnswer{false, "\"the command ended without an answer\""};
  }
  changed_.notify_all();
}

class RecordingReply final : public platform::ipc::Reply {
 public:
  explicit RecordingReply(std::shared_ptr<TestCall> call) : call_(std::move(call)) {}
  // A reply destroyed without an answer turns into a drop; after an answer, drop does nothing.
  ~RecordingReply() override { call_->drop(); }
  void resolve(std::string json) override { call_->settle({true, std::move(json)}); }
  void reject(std::string json) override { call_->settle({false, std::move(json)}); }

 private:
  std::shared_ptr<TestCall> call_;
};

TestHost::TestHost(Handle handle, std::shared_ptr<TestPage> page)
    : handle_(std::move(handle)), page_(std::move(page)) {}

std::shared_ptr<TestCall> TestHost::send(std::string command, std::string arguments) {
  auto call = std::make_shared<TestCall>();
  {
    const std::lock_guard hold(mutex_);
    // Call ids start at 1 and are taken under the lock.
    call->id_ = ++calls_;
  }
  call->page_ = page_;
  platform::ipc::Request request{std::move(command), std::move(arguments),
                                 std::make_unique<RecordingReply>(call), page_};
  // The request and its reply are destroyed when this returns unless the handler kept the reply.
  // An unkept reply drops the call. A refused request yields nullptr.
  if (!handle_(request)) return nullptr;
  return call;
}

IpcAnswer TestHost::call(std::string command, std::string arguments) {
  auto sent = send(std::move(command), std::move(arguments));
  if (!sent) return {false, "\"not taken\""};
  auto answer = sent->wait();
  if (!answer) return {false, "\"no answer\""};
  return *answer;
}

void ScriptedSaveDialog::set_answer(Answer answer) {
  const std::lock_guard hold(mutex_);
  answer_ = std::move(answer);
}

std::vector<platform::ipc::SaveFileRequest> ScriptedSaveDialog::questions() const {
  const std::lock_guard hold(mutex_);
  return questions_;
}

ScriptedSaveDialog::Answer ScriptedSaveDialog::ask(const platform::ipc::SaveFileRequest& request) {
  const std::lock_guard hold(mutex_);
  // Each request is recorded before the current answer is returned as a copy.
  questions_.push_back(request);
  return answer_;
}

}  // namespace testing_support
