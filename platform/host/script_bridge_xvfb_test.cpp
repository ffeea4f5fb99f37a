// The IPC bridge in the real window: round trips, refusals, channels in order before
// their answer, page loads, and the host facilities the page may and may not call.
#include <gtest/gtest.h>

#include <clocale>
#include <thread>

#include "platform/host/script_bridge.h"
#include "platform/host/test_window.h"
#include "platform/ipc/channel_argument.h"
#include "platform/json/json.h"

namespace platform::host {
namespace {

using platform::ipc::Request;
using testing::TestWindow;

// Returns the script's result text, or the error prefixed with "error: ", so a failed call shows
// up in the EXPECT_EQ message.
std::string js(const std::string& body) {
  auto r = TestWindow::get().js(body);
  return r ? *r : "error: " + r.error();
}

// Arguments of the stream and hold commands; channel is the id text of a page Channel.
struct StreamArgs {
  std::uint64_t count = 0;
  std::string channel;
};

struct NumberArgs {
  std::string text;
};

// Declares a NumberArgs as a record whose "text" field is required.
constexpr auto json_declaration(std::type_identity<NumberArgs>) {
  using namespace platform::json;
  return record<NumberArgs>("struct NumberArgs", required("text", &NumberArgs::text));
}

constexpr auto json_declaration(std::type_identity<StreamArgs>) {
  using namespace platform::json;
  return record<StreamArgs>("struct StreamArgs", required("count", &StreamArgs::count),
                            required("channel", &StreamArgs::channel));
}

// Small commands of the tests, standing in for the program's handler.
class Bridge : public ::testing::Test {
 protected:
  // Sends every routed request to command(). TearDown puts back a handler that takes nothing.
  void SetUp() override {
    TestWindow::get().commands = [this](Request& request) { return command(request); };
  }
  void TearDown() override {
    // Joins the stream workers first: each holds a channel and a reply, and none may outlive the
    // fixture.
    for (auto& t : workers_) t.join();
    TestWindow::get().commands = [](Request&) { return false; };
  }

  // Returns false for names it does not know. The tests show the page is then rejected with
  // "command <name> not found".
  bool command(Request& request) {
    if (request.command == "echo") {
      request.reply->resolve(request.arguments);
    } else if (request.command == "fail") {
      request.reply->reject(R"({"detail":"boom","error":"internal"})");
    } else if (request.command == "drop") {
      // Destroys the reply without answering, and the page is rejected with "the command ended
      // without an answer".
      request.reply.reset();
    } else if (request.command == "number") {
      // Parses the text as a double. For example "1.5e-400" is below the smallest double, so the
      // answer is [0,0.25].
      auto args = platform::json::from_text<NumberArgs>(request.arguments).value();
      request.reply->resolve(platform::json::to_text(
          std::vector{platform::json::from_text<double>(args.text).value(), 0.25}));
    } else if (request.command == "record") {
      seen_.push_back(request.command);
      request.reply->resolve("null");
    } else if (request.command == "stream") {
      // From a worker, as a load sends its progress: `count` messages, then the answer.
      auto args = platform::json::from_text<StreamArgs>(request.arguments).value();
      // Turns the page's channel id into that page's Channel; value() expects a valid id.
      auto channel = request.page->channel(platform::ipc::channel_id(args.channel).value()).value();
      // The worker owns the channel and the reply. It sends 0 to count-1, then resolves with
      // count, so the page can check that every message came before the answer.
      workers_.emplace_back([count = args.count, channel = std::move(channel),
                             reply = std::move(request.reply)]() mutable {
        for (std::uint64_t i = 0; i < count; ++i) channel->send(std::to_string(i));
        reply->resolve(std::to_string(count));
      });
    } else if (request.command == "hold") {
      auto args = platform::json::from_text<StreamArgs>(request.arguments).value();
      // hold keeps the channel and the reply past a reload, so the test can use them once the page
      // is gone.
      held_channel_ = request.page->channel(platform::ipc::channel_id(args.channel).value()).value();
      held_reply_ = std::move(request.reply);
    } else {
      return false;
    }
    return true;
  }

  std::vector<std::string> seen_;
  std::vector<std::thread> workers_;
  std::unique_ptr<platform::ipc::Channel> held_channel_;
  std::unique_ptr<platform::ipc::Reply> held_reply_;
};

TEST_F(Bridge, AnInvokeRoundTripResolvesWithTheAnswerAndRejectsWithTheErrorValue) {
  // Non-ASCII text and U+2028 come back unchanged, and an invoke without arguments sends {}.
  EXPECT_EQ(js("return await __QUANDREL__.invoke('echo', {req: {spot: 100, name: 'é\\u2028'}})"),
            "{\"req\":{\"spot\":100,\"name\":\"é\u2028\"}}");
  EXPECT_EQ(js("return await __QUANDREL__.invoke('echo')"), "{}");
  EXPECT_EQ(js("return await __QUANDREL__.invoke('fail').catch(e => ({rejected: e}))"),
            R"({"rejected":{"detail":"boom","error":"internal"}})");
  // Command names are matched case-sensitively, so 'Echo' is not found.
  EXPECT_EQ(js("return await __QUANDREL__.invoke('Echo').catch(e => ({rejected: e}))"),
            R"({"rejected":"command Echo not found"})");
  EXPECT_EQ(js("return await __QUANDREL__.invoke('drop').catch(e => ({rejected: e}))"),
            R"({"rejected":"the command ended without an answer"})");
  // The API objects are frozen, the boot global is gone, and __QUANDREL__ does not show up among
  // window's enumerable keys.
  EXPECT_EQ(js("return [Object.isFrozen(__QUANDREL__), Object.isFrozen(__QUANDREL__.Channel),"
               "        typeof __QUANDREL_BOOT__, Object.keys(window).includes('__QUANDREL__')]"),
            "[true,true,\"undefined\",false]");
}

TEST_F(Bridge, ARequestWithoutTheKeyOrFromASubframeIsRefused) {
  // Posts straight to the raw handler, bypassing the bridge. The messages carry a wrong key, an
  // empty key, no key, an object or a bare string.
  const char* post =
      "return await window.webkit.messageHandlers.quandrel.postMessage(%s)"
      ".then(() => 'taken', e => e.message)";
  const std::string refused = "\"refused: the request does not carry this run's invoke key\"";
  for (const char* message :
       {R"(JSON.stringify(["00", "record", {}]))", R"(JSON.stringify(["", "record", {}]))",
        R"(JSON.stringify(["record", {}]))", "{cmd: 'record'}", "'record'"}) {
    char script[512];
    std::snprintf(script, sizeof script, post, message);
    EXPECT_EQ(js(script), refused) << message;
  }
  // The test page's subframe has no bridge, and its post is refused the same way.
  EXPECT_EQ(js("const o = await document.getElementById('frame').contentWindow.frameOutcome;"
               "return [o.bridge, o.answer]"),
            "[\"undefined\",\"rejected: refused: the request does not carry this run's invoke "
            "key\"]");
  // None of the refused posts reached the command; a proper invoke then does.
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(js("return await __QUANDREL__.invoke('record')"), "null");
  EXPECT_EQ(seen_, std::vector<std::string>{"record"});
}

// What the arguments hold is the command's to read (and to refuse, naming the argument):
// half an emoji or a deep nesting reaches the command as the page sent it.
TEST_F(Bridge, ArgumentsReachTheCommandWhateverTheirStringsAndDepth) {
  // A lone high surrogate reaches the command and comes back unchanged.
  EXPECT_EQ(js("return await __QUANDREL__.invoke('echo', {name: 'Condor \\ud83d'})"
               "  .then(a => a.name === 'Condor \\ud83d', e => ({rejected: e}))"),
            "true");
  // Nests 1000 arrays and counts the depth of what comes back.
  EXPECT_EQ(js("let deep = 0; for (let i = 0; i < 1000; ++i) deep = [deep];"
               "let back = await __QUANDREL__.invoke('echo', {deep}).catch(e => ({rejected: e}));"
               "if (back.rejected) return back; back = back.deep;"
               "let depth = 0; while (Array.isArray(back)) { back = back[0]; ++depth; }"
               "return depth"),
            "1000");
}

TEST_F(Bridge, TwentyThousandChannelMessagesArriveCompleteAndInOrderBeforeTheAnswer) {
  // All 20000 messages arrive in order before the answer of 20000.
  EXPECT_EQ(js("const got = [];"
               "const ch = new __QUANDREL__.Channel(m => got.push(m));"
               "const n = await __QUANDREL__.invoke('stream', {count: 20000, channel: ch});"
               "return [n, got.length, got.every((m, i) => m === i)]"),
            "[20000,20000,true]");
  // Two streams run at once, and each channel keeps its own order.
  EXPECT_EQ(
      js("const got = [];"
         "const a = new __QUANDREL__.Channel(m => got.push('a' + m));"
         "const b = new __QUANDREL__.Channel(m => got.push('b' + m));"
         "const [x, y] = await Promise.all([__QUANDREL__.invoke('stream', {count: 3, channel: a}),"
         "                                  __QUANDREL__.invoke('stream', {count: 2, channel: "
         "b})]);"
         "return [x, y, got.filter(m => m[0] === 'a'), got.filter(m => m[0] === 'b')]"),
      R"([3,2,["a0","a1","a2"],["b0","b1"]])");
}

TEST_F(Bridge, AfterAReloadTheOldPagesChannelMessagesAreNotDelivered) {
  TestWindow& t = TestWindow::get();
  js("window.old = new __QUANDREL__.Channel(m => received.push(m));"
     "__QUANDREL__.invoke('hold', {count: 0, channel: old}); return 0");
  ASSERT_TRUE(t.wait_until([&] { return held_reply_ != nullptr; }, std::chrono::seconds(10)));
  // The reload commits a new page, which removes window.old.
  t.reload();
  // The new page's first channel has the same id as the old page's.
  js("window.fresh = new __QUANDREL__.Channel(m => received.push(m)); return fresh.id");
  held_channel_->send("\"for the old page\"");
  held_reply_->resolve("null");
  // This stream sends the single message 0 to the fresh channel.
  EXPECT_EQ(js("return await __QUANDREL__.invoke('stream', {count: 1, channel: fresh})"), "1");
  t.settle(std::chrono::milliseconds(200));
  // received holds only 0: the message of the old page was not delivered.
  EXPECT_EQ(js("return [window.old === undefined, received]"), "[true,[0]]");
}

// The test window runs under a German locale (test_window.h).
TEST_F(Bridge, NumbersFollowNoLocaleInAGermanSession) {
  // Character handling follows the German locale while number formatting stays "C", so to_string
  // writes a dot.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(std::to_string(0.5), "0.500000");
  EXPECT_EQ(js("return await __QUANDREL__.invoke('number', {text: '1.5e-400'})"), "[0,0.25]");
}

TEST_F(Bridge, ThePageMayAskTheVersionButNotForADialogOrToExit) {
  // The page may call the version command. Dialog and exit operations are refused with a text that
  // names the operation.
  EXPECT_EQ(js("return await __QUANDREL__.invoke('plugin:app|version')"), "\"1.0.6\"");
  EXPECT_EQ(js("return await __QUANDREL__.invoke('plugin:dialog|save', {options: {}})"
               ".catch(e => ({rejected: e}))"),
            R"({"rejected":"plug-in operation dialog|save is not allowed"})");
  EXPECT_EQ(
      js("return await __QUANDREL__.invoke('plugin:dialog|open').catch(e => ({rejected: e}))"),
      R"({"rejected":"plug-in operation dialog|open is not allowed"})");
  EXPECT_EQ(js("return await __QUANDREL__.invoke('plugin:process|exit', {code: 0})"
               ".catch(e => ({rejected: e}))"),
            R"({"rejected":"plug-in operation process|exit is not allowed"})");
}

}  // namespace
}  // namespace platform::host
