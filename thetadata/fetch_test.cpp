// The terminal requests: retries with their pauses, error names, no data, and paging.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "feed/http/agent_transport.h"
#include "testing/fake_terminal.h"
#include "testing/http_server.h"
#include "thetadata/client.h"
#include "thetadata/test_support.h"

namespace thetadata {
namespace {

using testing_support::HttpServer;
using testing_support::ScriptedAnswer;

// A client of a scripted server whose pauses are recorded instead of waited.
class FetchTest : public ::testing::Test {
 protected:
  // Builds a client on the shared transport whose pause callback records each pause in whole
  // seconds instead of sleeping, so retry tests run at once and can compare the pause sequence;
  // the lock is needed because several threads of one client may pause together.
  Client client(ApiVersion version, const std::string& base) {
    return Client(transport_, version, base, [this](std::chrono::seconds s) {
      std::lock_guard lock(mutex_);
      pauses_.push_back(static_cast<int>(s.count()));
    });
  }
  Client client(ApiVersion version) { return client(version, base()); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  std::string url(const std::string& path) const { return base() + path; }
  std::vector<int> pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
  }
  // Queues `times` identical answers; the server hands them out in order, one per request, so a
  // test scripts a whole exchange before it fetches.
  void answer(std::uint16_t status, std::string body, int times = 1) {
    for (int i = 0; i < times; ++i) server_.enqueue(ScriptedAnswer{.status = status, .body = body});
  }
  // A v2 page whose header links to `next`.
  static std::string v2_page(const std::string& next) {
    // `next` is pasted in as the link's text, so passing "null" gives the string "null", which the
    // paging test shows ends the pages.
    return R"({"header":{"next_page":")" + next + R"("},"response":[]})";
  }

  HttpServer server_;
  feed::http::AgentTransport transport_;
  mutable std::mutex mutex_;
  std::vector<int> pauses_;
};

// Null both when the fetch succeeded and when it failed with another kind of error, so tests
// assert it is non-null before dereferencing it.
const ApiError* api(const std::expected<std::optional<std::vector<std::string>>, ThetaError>& r) {
  return r ? nullptr : r.error().as<ApiError>();
}
std::string parse_text(
    const std::expected<std::optional<std::vector<std::string>>, ThetaError>& r) {
  // A fetch that succeeded or failed with another kind gives a text no expected message matches,
  // so the comparison fails visibly instead of crashing.
  const ParseError* p = r ? nullptr : r.error().as<ParseError>();
  return p ? p->text : "<no parse error>";
}

TEST_F(FetchTest, RetriedStatusesPauseOneTwoThreeSecondsThenSucceedOrFail) {
  // Three retried answers and then a success: four attempts with pauses of 1, 2 and 3 seconds
  // between them, and the one page body is returned.
  answer(571, "starting", 3);
  answer(200, "the body");
  auto pages = client(ApiVersion::V3).fetch(url("/v3/x"));
  ASSERT_TRUE(pages.has_value());
  EXPECT_EQ(pages->value(), std::vector<std::string>{"the body"});
  EXPECT_EQ(pauses(), (std::vector<int>{1, 2, 3}));

  // Four answers of one retried status use up every attempt: three pauses, then the last answer
  // becomes the error, named by its status, with its body trimmed into the message.
  for (std::uint16_t status : {429, 474, 571}) {
    {
      // Pauses accumulate across fetches, so they are cleared before each status, under the same
      // lock as the recorder.
      std::lock_guard lock(mutex_);
      pauses_.clear();
    }
    answer(status, "  still busy \n", 4);
    auto failed = client(ApiVersion::V3).fetch(url("/v3/x"));
    ASSERT_NE(api(failed), nullptr) << status;
    EXPECT_EQ(*api(failed), (ApiError{status,
                                      status == 429   ? "OS_LIMIT"
                                      : status == 474 ? "DISCONNECTED"
                                                      : "SERVER_STARTING",
                                      "still busy"}));
    EXPECT_EQ(pauses(), (std::vector<int>{1, 2, 3}));
  }
  // Four requests for the first fetch plus four for each of the three statuses: 16.
  EXPECT_EQ(server_.requests().size(), 4u + 3 * 4u);
}

TEST_F(FetchTest, OtherStatusesFailAtOnceWithTheTerminalsName) {
  // None of these statuses is retried, a redirect included; each maps to the terminal's name for
  // it, and unmapped ones to UNKNOWN.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {500, "UNKNOWN"},       {301, "UNKNOWN"},        {403, "PERMISSION"},
      {404, "NO_IMPL"},       {471, "PERMISSION"},     {473, "INVALID_PARAMS"},
      {570, "LARGE_REQUEST"}, {572, "UNCAUGHT_ERROR"}, {478, "INVALID_SESSION_ID"},
  };
  for (const auto& [status, name] : cases) {
    answer(status, "why");
    auto r = client(ApiVersion::V2).fetch(url("/v2/x"));
    ASSERT_NE(api(r), nullptr) << status;
    EXPECT_EQ(*api(r), (ApiError{status, name, "why"}));
  }
  // A 204 answer carries no body.
  answer(204, "");
  // A 204 is not taken as an empty success: it fails as UNKNOWN with an empty message.
  EXPECT_EQ(*api(client(ApiVersion::V3).fetch(url("/v3/x"))), (ApiError{204, "UNKNOWN", ""}));
  // No pause in the whole test shows that none of these statuses was retried.
  EXPECT_TRUE(pauses().empty());
}

TEST_F(FetchTest, TheMessageIsTheTrimmedBodyCutTo400Characters) {
  // The surrounding newline and spaces are trimmed first, then the 1000 letters are cut to 400.
  answer(500, "\n " + std::string(1000, 'x') + " ");
  // A body of whitespace only trims to an empty message.
  answer(500, " \t\n ");
  // Characters, not bytes: 399 letters and then two-byte ones.
  answer(500, std::string(399, 'a') + "\xc3\xa9\xc3\xa9");
  EXPECT_EQ(api(client(ApiVersion::V3).fetch(url("/a")))->message, std::string(400, 'x'));
  EXPECT_EQ(api(client(ApiVersion::V3).fetch(url("/a")))->message, "");
  // The cut counts code points: 399 letters plus one two-byte character make 400, so the second
  // one is dropped and no character is split, leaving 401 bytes.
  EXPECT_EQ(api(client(ApiVersion::V3).fetch(url("/a")))->message,
            std::string(399, 'a') + "\xc3\xa9");
}

TEST_F(FetchTest, NoDataOnTheFirstPageOnlyIsEmpty) {
  // A 472 on the first page makes the fetch succeed with an empty optional, meaning no data rather
  // than an error.
  answer(472, "No data");
  auto none = client(ApiVersion::V2).fetch(url("/v2/x"));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  answer(200, v2_page(url("/v2/x?page=2")));
  answer(472, "No data");
  // After a first page, a 472 is no longer read as no data: the whole fetch fails with NO_DATA and
  // the first page is not returned.
  auto later = client(ApiVersion::V2).fetch(url("/v2/x"));
  ASSERT_NE(api(later), nullptr);
  EXPECT_EQ(*api(later), (ApiError{472, "NO_DATA", "No data"}));
}

TEST_F(FetchTest, VersionTwoFollowsPagesUntilTheLastOne) {
  const std::string first = v2_page(url("/v2/x?page=2"));
  const std::string second = v2_page("null");
  // The first page links on; the second's "null" link ends the answer, so only two pages are
  // returned and the next two answers stay queued for the fetches below.
  answer(200, first);
  answer(200, second);
  answer(200, v2_page(""));
  answer(200, R"({"response":[]})");
  auto pages = client(ApiVersion::V2).fetch(url("/v2/x"));
  ASSERT_TRUE(pages.has_value() && pages->has_value());
  EXPECT_EQ(**pages, (std::vector<std::string>{first, second}));
  // An empty link, no header at all, or a page that is not JSON end the answer too.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(client(ApiVersion::V2).fetch(url("/v2/y"))->value().size(), 1u);
  // The two queued answers, an empty link and no header, each gave a one-page fetch; a body that
  // is not JSON is returned as its page unchanged.
  answer(200, "not json");
  EXPECT_EQ(client(ApiVersion::V2).fetch(url("/v2/z"))->value(),
            std::vector<std::string>{"not json"});
  // Version 3 never pages.
  answer(200, v2_page(url("/v3/next")));
  // Even with a next_page link in its body, a version-3 fetch makes a single request.
  EXPECT_EQ(client(ApiVersion::V3).fetch(url("/v3/x"))->value().size(), 1u);
  // Two requests for the paged fetch, then one each for the empty link, the missing header, the
  // non-JSON page and version 3.
  EXPECT_EQ(server_.requests().size(), 6u);
}

TEST_F(FetchTest, PagingLoopsAndForeignLinksFail) {
  answer(200, v2_page(url("/v2/x")));
  // A page linking to its own URL fails as a parse error after one request, naming the link.
  EXPECT_EQ(parse_text(client(ApiVersion::V2).fetch(url("/v2/x"))),
            "next_page loops back to " + url("/v2/x"));
  // A link off the loopback host is not followed.
  answer(200, v2_page("http://example.com/v2/x?page=2"));
  EXPECT_EQ(parse_text(client(ApiVersion::V2).fetch(url("/v2/x"))),
            "next_page leaves the loopback host: http://example.com/v2/x?page=2");
  // One request each: neither the looping nor the foreign link was requested.
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(FetchTest, ACycleOfTwoPagesEndsAtTheTenThousandthPage) {
  const std::string a = url("/v2/a"), b = url("/v2/b");
  // Every request is answered, linking a to b and b to a, so no page links to itself; only the
  // page cap ends the fetch.
  server_.respond([&](const testing_support::RecordedRequest& r) {
    return ScriptedAnswer{.status = 200, .body = v2_page(r.target == "/v2/a" ? b : a)};
  });
  EXPECT_EQ(parse_text(client(ApiVersion::V2).fetch(a)),
            "the Terminal paged past 10000 pages for " + a);
  // Exactly the cap of requests went out before the failure.
  EXPECT_EQ(server_.requests().size(), 10000u);
}

TEST_F(FetchTest, ARefusedConnectionFailsAtOnce) {
  // The test expects "refused" here, so nothing listens on this port.
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
  auto r = client(ApiVersion::V3, closed).fetch(closed + "/v3/x");
  ASSERT_FALSE(r.has_value());
  const auto* unreachable = r.error().as<UnreachableError>();
  ASSERT_NE(unreachable, nullptr);
  EXPECT_EQ(unreachable->url, closed + "/v3/x");
  EXPECT_NE(unreachable->cause.find("refused"), std::string::npos) << unreachable->cause;
  // No pause: a refused connection is not retried.
  EXPECT_TRUE(pauses().empty());
}

TEST_F(FetchTest, OtherTransportFailuresAreRetried) {
  feed::http::TransportOptions options;
  // Each scripted answer waits 2000 ms, far past this 100 ms limit for the head, so each attempt
  // fails in the transport without a refusal.
  options.timeouts.loopback_head = std::chrono::milliseconds(100);
  const feed::http::AgentTransport impatient(options);
  for (int i = 0; i < 4; ++i) {
    server_.enqueue(ScriptedAnswer{.status = 200, .delay = std::chrono::milliseconds(2000)});
  }
  std::vector<int> pauses;
  // A client of its own on the impatient transport, with a local recorder; one thread only, so no
  // lock.
  Client c(impatient, ApiVersion::V3, base(),
           [&](std::chrono::seconds s) { pauses.push_back(static_cast<int>(s.count())); });
  auto r = c.fetch(url("/v3/slow"));
  ASSERT_FALSE(r.has_value());
  ASSERT_NE(r.error().as<UnreachableError>(), nullptr);
  EXPECT_EQ(r.error().as<UnreachableError>()->url, url("/v3/slow"));
  EXPECT_EQ(pauses, (std::vector<int>{1, 2, 3}));
  // All four attempts reached the server; its delayed answers may still be pending, hence the
  // wait.
  EXPECT_TRUE(server_.wait_for_requests(4, std::chrono::seconds(5)));
}

// Many threads on one client, against a terminal that runs 2 at once and answers 429 past a
// queue that leaves exactly the version's bound: none is refused, and none waits in a pause.
TEST_F(FetchTest, TheRequestsOfAllThreadsAreAtTheTerminalAtMostTheVersionsBound) {
  const struct {
    ApiVersion version;
    std::size_t bound;
    const char* path;
  } cases[] = {
      {ApiVersion::V3, 16, "/v3/option/list/expirations?symbol=SPXW&format=json"},
      {ApiVersion::V2, 4, "/v2/list/expirations?root=SPXW"},
  };
  for (const auto& c : cases) {
    testing_support::FakeTerminal terminal;
    terminal.market.expirations = {19727};
    // The terminal runs 2 at once and queues bound minus 2 more, answering 429 past that: 2 + 14 =
    // 16 for version 3, 2 + 2 = 4 for version 2.
    terminal.set_limits(2, c.bound - 2);
    // The delay keeps requests in flight long enough to overlap.
    terminal.set_delay(std::chrono::milliseconds(5));
    const Client shared = client(c.version, terminal.base_url());
    std::atomic<int> answered = 0;
    {
      // The jthreads join when this block ends, so all 40 fetches are finished before the checks.
      std::vector<std::jthread> threads;
      for (int i = 0; i < 40; ++i) {
        threads.emplace_back([&] {
          if (shared.fetch(terminal.base_url() + c.path)) ++answered;
        });
      }
    }
    // All 40 answered, none refused and no pause: the client never had more requests out than the
    // terminal accepts.
    EXPECT_EQ(answered, 40);
    EXPECT_EQ(terminal.refused_for_queue(), 0u);
    EXPECT_TRUE(pauses().empty());
    EXPECT_LE(terminal.max_in_flight(), c.bound);
    // More than 2 shows the client used the terminal's queue rather than sending one or two at a
    // time.
    EXPECT_GT(terminal.max_in_flight(), 2u) << "the terminal's queue was never used";
  }
}

// The four requests a version-2 client has at the terminal are each answered 429 once and
// pause before their retry; a fifth request goes out during their pauses.
TEST_F(FetchTest, APauseBeforeARetryHoldsNoSlot) {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> refused;
  int pausing = 0;
  bool fifth_done = false;
  server_.respond([&](const testing_support::RecordedRequest& r) {
    const std::lock_guard lock(mutex);
    // A set insert succeeds only the first time, so each busy target is refused once and answered
    // 200 on its retry; every other target is answered at once.
    if (r.target.starts_with("/v2/busy") && refused.insert(r.target).second) {
      return ScriptedAnswer{.status = 429, .body = "busy"};
    }
    return ScriptedAnswer{.status = 200, .body = "{}"};
  });
  bool pause_timed_out = false;
  // Each pause counts itself and then blocks until the fifth fetch is done, giving up after 10 s
  // and noting that it did.
  const Client c(transport_, ApiVersion::V2, base(), [&](std::chrono::seconds) {
    std::unique_lock lock(mutex);
    ++pausing;
    changed.notify_all();
    if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return fifth_done; })) {
      pause_timed_out = true;
    }
  });
  std::atomic<int> answered = 0;
  {
    std::vector<std::jthread> busy;
    for (int i = 0; i < 4; ++i) {
      busy.emplace_back([&, i] {
        if (c.fetch(url("/v2/busy/" + std::to_string(i)))) ++answered;
      });
    }
    {
      std::unique_lock lock(mutex);
      // All four busy requests are now pausing; at a bound of four, a pause holding its slot would
      // block the fifth fetch until the pauses time out.
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return pausing == 4; }));
    }
    EXPECT_TRUE(c.fetch(url("/v2/fifth")).has_value());
    // Setting the flag under the lock before notifying ends the four pauses, so their retries run
    // and the threads can join at the block's end.
    const std::lock_guard lock(mutex);
    fifth_done = true;
    changed.notify_all();
  }
  EXPECT_FALSE(pause_timed_out) << "the fifth request waited for a pause to end";
  // Each busy fetch succeeds on its retry.
  EXPECT_EQ(answered, 4);
}

// A transport whose requests hang until released, unless the stop signal was raised first;
// it never looks at the signal while it hangs.
class Hanging final : public feed::http::HttpTransport {
 public:
  // Keeps a reference, so the flag must outlive the transport.
  explicit Hanging(const std::atomic<bool>& stop) : stop_(stop) {}
  std::expected<feed::http::HttpResponse, feed::http::Unreachable> send(
      const feed::http::HttpRequest& request) const override {
    // The flag is read only here, before hanging; a stop raised later is not seen by a hanging
    // send.
    if (stop_)
      return std::unexpected(feed::http::Unreachable{request.url, feed::http::kStoppedText});
    std::unique_lock lock(mutex_);
    ++hanging_;
    changed_.notify_all();
    // No time-out: the send returns only after release().
    changed_.wait(lock, [&] { return released_; });
    return std::unexpected(feed::http::Unreachable{request.url, "released"});
  }
  // Gives up after 10 s, returning false, unless exactly `count` requests are hanging.
  bool wait_until_hanging(int count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return hanging_ == count; });
  }
  void release() const {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  // The counters are mutable because send and the waits are const, as the interface requires.
  const std::atomic<bool>& stop_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int hanging_ = 0;
  mutable bool released_ = false;
};

TEST_F(FetchTest, AStopEndsAWaitForASlotAtOnce) {
  std::atomic<bool> stop = false;
  const Hanging hanging(stop);
  const feed::http::StopSignal signal(stop);
  // The client gets the signal as well as a pause that waits on it, so a stop can end its wait for
  // a slot.
  const Client c(
      hanging, ApiVersion::V2, base(), [signal](std::chrono::seconds s) { signal.wait(s); },
      signal);
  std::vector<std::jthread> holding;
  // Four held requests fill the version-2 bound, so any further request must wait for a slot.
  for (int i = 0; i < 4; ++i) holding.emplace_back([&] { (void)c.fetch(url("/v2/held")); });
  ASSERT_TRUE(hanging.wait_until_hanging(4));
  auto fifth = std::async(std::launch::async, [&] { return c.fetch(url("/v2/fifth")); });
  // Still pending after 100 ms: the fifth request is waiting for a slot.
  EXPECT_EQ(fifth.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // The four hanging sends do not see this; only the fifth, waiting, can.
  stop = true;
  // Only a guard against a hang: the four slots stay held until the release below.
  const bool ended = fifth.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Released whatever the outcome, since otherwise the holding threads never return and their
  // jthread destructors would block the test forever.
  hanging.release();
  ASSERT_TRUE(ended) << "the wait for a slot did not see the stop";
  auto stopped = fifth.get();
  ASSERT_FALSE(stopped.has_value());
  ASSERT_NE(stopped.error().as<UnreachableError>(), nullptr);
  EXPECT_EQ(stopped.error().as<UnreachableError>()->cause, feed::http::kStoppedText);
}

}  // namespace
}  // namespace thetadata
