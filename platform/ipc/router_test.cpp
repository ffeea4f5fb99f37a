// Routing: the program's commands, the page's grants, the refusal texts, and exceptions.
#include "platform/ipc/router.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ipc/app_plugin.h"
#include "platform/ipc/test_reply.h"

namespace platform::ipc {
namespace {

using testing::recorded_request;

// A plug-in that answers "check" with the operation's name and refuses everything else.
class CheckOnly final : public Plugin {
 public:
  // Registered as "updater", so updater|check is answered with its own name while updater|install
  // passes the grant and is refused as not found.
  bool handle(std::string_view operation, Request& request) override {
    if (operation != "check") return false;
    request.reply->resolve(json_string(operation));
    return true;
  }
};

Router test_router(std::vector<std::string>* seen) {
  // Throws on "boom", takes only the exact "engine_version", and records each command it answered
  // in seen.
  Router router([seen](Request& request) {
    if (request.command == "boom") throw std::runtime_error("boom");
    if (request.command != "engine_version") return false;
    seen->push_back(request.command);
    request.reply->resolve("\"0.1.0\"");
    return true;
  });
  // No process plug-in is registered, so the granted process|restart is refused as not registered.
  router.add_plugin("app", std::make_shared<AppPlugin>());
  router.add_plugin("updater", std::make_shared<CheckOnly>());
  return router;
}

TEST(Router, AnswersEachRequestOnceWithTheRightTextOrRefusal) {
  struct Case {
    std::string command;
    bool ok;
    std::string json;
  };
  // One case per branch of dispatch; the capitalised and trailing-space variants show the command
  // is matched and echoed exactly as sent, the space landing before "not found".
  const Case cases[] = {
      {"engine_version", true, "\"0.1.0\""},
      {"plugin:app|version", true, "\"1.0.6\""},
      {"plugin:updater|check", true, "\"check\""},
      {"Engine_version", false, "\"command Engine_version not found\""},
      {"engine_version ", false, "\"command engine_version  not found\""},
      {"plugin:process|exit", false, "\"plug-in operation process|exit is not allowed\""},
      {"plugin:dialog|save", false, "\"plug-in operation dialog|save is not allowed\""},
      {"plugin:dialog|open", false, "\"plug-in operation dialog|open is not allowed\""},
      {"plugin:fs|read_file", false, "\"plug-in operation fs|read_file is not allowed\""},
      {"plugin:app|name", false, "\"plug-in operation app|name is not allowed\""},
      {"plugin:process|restart", false, "\"plug-in process is not registered\""},
      {"plugin:updater|install", false, "\"plug-in operation updater|install not found\""},
      {"plugin:app", false, "\"command plugin:app not found\""},
      {"boom", false, "\"internal error: boom\""},
  };
  std::vector<std::string> seen;
  Router router = test_router(&seen);
  for (const auto& c : cases) {
    // recorded_request gives each case a fresh Settled, so the checks see only that request's
    // answer.
    auto [request, settled] = recorded_request(c.command);
    router.route(std::move(request));
    // One settlement per request: no path answers twice, and the thrown "boom" is answered by
    // route's catch.
    EXPECT_EQ(settled->calls, 1) << c.command;
    EXPECT_EQ(settled->ok, c.ok) << c.command;
    EXPECT_EQ(settled->json, c.json) << c.command;
  }
  // Only the exact "engine_version" reached the handler's answering branch; "boom" threw before
  // push_back.
  EXPECT_EQ(seen, std::vector<std::string>{"engine_version"});
}

}  // namespace
}  // namespace platform::ipc
