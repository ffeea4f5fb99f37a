// Dispatch of commands whose bodies fail in ways the program's own should not: a body that
// throws is answered "internal" and the next request is served, on either thread.
#include "app/commands/dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::commands {
namespace {

using testing_support::IpcAnswer;

int throws_runtime_error(const Context&, const std::string& text) {
  throw std::runtime_error(text);
}
// Throws an int, not a std::exception, so the answer carries the generic "unknown failure" detail
// instead of an exception text.
int throws_something_else(const Context&) { throw 7; }
std::string echoes(const Context&, const std::string& text) { return text; }

// Each body appears once as quick and once as a task, so every check runs both on the calling
// thread and on the pool.
constexpr Command kCommands[] = {
    quick<&throws_runtime_error>("quick_throw", "text"),
    quick<&throws_something_else>("quick_other"),
    quick<&echoes>("quick_echo", "text"),
    task<&throws_runtime_error>("task_throw", "text"),
    task<&throws_something_else>("task_other"),
    task<&echoes>("task_echo", "text"),
};

class Dispatch : public ::testing::Test {
 protected:
  IpcAnswer call(const std::string& command, const std::string& arguments = "{}") {
    auto sent = host_.send(command, arguments);
    EXPECT_NE(sent, nullptr);
    auto answer = sent->wait();
    EXPECT_TRUE(answer);
    // Exactly one answer must arrive, the once-only answering that dispatch promises.
    EXPECT_EQ(sent->answer_count(), 1);
    return answer.value_or(IpcAnswer{});
  }

  testing_support::TempDir dir_;
  AppState state_{dir_.path()};
  testing_support::ScriptedSaveDialog dialog_;
  const VendorAddresses vendors_;
  const MemoryProbe system_memory_;
  const Context context_{state_, dialog_, vendors_, system_memory_};
  // Looks the name up in this test's own table; a name outside it makes the handler return false
  // without dispatching.
  testing_support::TestHost host_{[this](platform::ipc::Request& request) {
    for (const Command& command : kCommands) {
      if (command.name == request.command) {
        dispatch(command, context_, request);
        return true;
      }
    }
    return false;
  }};
};

TEST_F(Dispatch, AThrowingBodyIsAnsweredInternalAndTheNextRequestIsServed) {
  // The echo after each throwing pair shows that the same path still serves a request after a body
  // has thrown.
  for (const std::string kind : {"quick", "task"}) {
    EXPECT_EQ(call(kind + "_throw", R"({"text":"disk on fire"})"),
              (IpcAnswer{false, R"({"detail":"disk on fire","error":"internal"})"}))
        << kind;
    EXPECT_EQ(call(kind + "_other"),
              (IpcAnswer{false, R"({"detail":"unknown failure","error":"internal"})"}))
        << kind;
    EXPECT_EQ(call(kind + "_echo", R"({"text":"still here"})"),
              (IpcAnswer{true, R"("still here")"}))
        << kind;
  }
}

TEST_F(Dispatch, ATaskReadsItsArgumentsOnThePoolAndRefusesThemThere) {
  // The refusal comes back through the task path with the reader's position: in {"text":1} the 1
  // is the ninth character, hence column 9.
  EXPECT_EQ(call("task_echo", R"({"text":1})"),
            (IpcAnswer{false, R"("invalid args `text` for command `task_echo`: invalid type: )"
                              R"(integer `1`, expected a string at line 1 column 9")"}));
}

TEST_F(Dispatch, ARequestWithoutAReplyIsRunAndDropped) {
  // A null Reply: dispatch still runs the body, and deliver returns without answering anything.
  platform::ipc::Request request{"quick_echo", R"({"text":"x"})", nullptr, host_.page()};
  dispatch(kCommands[2], context_, request);
  platform::ipc::Request task{"task_echo", R"({"text":"x"})", nullptr, host_.page()};
  // dispatch leaves this task request moved-from, so it is not read again.
  dispatch(kCommands[5], context_, task);
  // A normal answer afterwards shows the host still serves requests after both reply-less
  // dispatches.
  EXPECT_EQ(call("quick_echo", R"({"text":"after"})"), (IpcAnswer{true, R"("after")"}));
}

}  // namespace
}  // namespace quandrel_lib::commands
