// A host for driving the command handler without a window: it builds Requests as the
// desktop host does and records what comes back, for tests, benchmarks and the browser
// test host.
//
// TestPage is the page that sends: it opens channels (each message kept, in order) and
// keeps one log of what reached it, channel messages and answers alike, so a test can see
// that a load's progress arrived before its answer. close() makes it a page that has gone:
// later sends are dropped, as the contract says.
//
// TestHost::send hands one request to the handler and returns the call, whose answer the
// test waits for; TestHost::call does both. A call records every resolve and reject (a
// second one is a fault of the handler, which the contract's Reply would ignore) and a
// Reply destroyed unanswered, which the contract rejects with a plain text.
//
// Thread safety: every member function may be called from any thread; answers and
// messages may arrive on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/request.h"
#include "platform/ipc/save_dialog.h"

namespace testing_support {

// One answer as the page receives it: resolved with a JSON value or rejected with one (a
// plain-text refusal is a JSON string).
struct IpcAnswer {
  bool resolved = false;
  std::string json;

  friend bool operator==(const IpcAnswer&, const IpcAnswer&) = default;
};

// "resolved <json>" or "rejected <json>", for test messages.
std::string describe(const IpcAnswer& answer);
// How GoogleTest shows an answer.
void PrintTo(const IpcAnswer& answer, std::ostream* out);

class TestPage final : public platform::ipc::Page {
 public:
  TestPage();
  ~TestPage() override;

  // What reached the page, in order: "message <id> <json>" or "answer <call> <describe>".
  std::vector<std::string> log() const;

  // A new channel's id and its argument value, "__CHANNEL__:<id>" as a JSON string.
  std::uint64_t open_channel();
  static std::string channel_argument(std::uint64_t id);
  std::vector<std::string> messages(std::uint64_t id) const;

  // The page goes away: sends to its channels are dropped from now on.
  void close();

  std::optional<std::unique_ptr<platform::ipc::Channel>> channel(std::uint64_t id) override;

  void record(std::string entry);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

class TestCall {
 public:
  // The answer, waiting up to `timeout` for it; none when it did not come in time.
  std::optional<IpcAnswer> wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Whether the answer has come.
  bool answered() const;
  // How many times the handler answered (resolve and reject calls together).
  int answer_count() const;
  // Whether the Reply was destroyed without an answer.
  bool dropped() const;

 private:
  friend class TestHost;
  friend class RecordingReply;
  void settle(IpcAnswer answer);
  void drop();

  std::uint64_t id_ = 0;
  std::shared_ptr<TestPage> page_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<IpcAnswer> answer_;
  int count_ = 0;
  bool dropped_ = false;
};

class TestHost {
 public:
  using Handle = std::function<bool(platform::ipc::Request&)>;

  explicit TestHost(Handle handle, std::shared_ptr<TestPage> page = std::make_shared<TestPage>());

  const std::shared_ptr<TestPage>& page() const { return page_; }

  // Hands one request to the handler. Nothing when the handler declined it (the request
  // is then still unanswered and is dropped here).
  std::shared_ptr<TestCall> send(std::string command, std::string arguments = "{}");

  // Sends and waits up to a minute. A declined command, or none in time, answers a
  // rejection whose text says so ("not taken", "no answer").
  IpcAnswer call(std::string command, std::string arguments = "{}");

 private:
  Handle handle_;
  std::shared_ptr<TestPage> page_;
  std::mutex mutex_;
  std::uint64_t calls_ = 0;
};

// A save dialog that answers what the test chose, and records every question.
class ScriptedSaveDialog final : public platform::ipc::SaveDialog {
 public:
  using Answer = std::expected<std::optional<std::filesystem::path>, std::string>;

  explicit ScriptedSaveDialog(Answer answer = std::optional<std::filesystem::path>())
      : answer_(std::move(answer)) {}

  void set_answer(Answer answer);
  std::vector<platform::ipc::SaveFileRequest> questions() const;

  Answer ask(const platform::ipc::SaveFileRequest& request) override;

 private:
  mutable std::mutex mutex_;
  Answer answer_;
  std::vector<platform::ipc::SaveFileRequest> questions_;
};

}  // namespace testing_support
