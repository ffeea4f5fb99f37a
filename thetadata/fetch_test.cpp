// The terminal requests: retries with their pauses, error names, no data, and paging.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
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
  void answer(std::uint16_t status, std::string body, int times = 1) {
    for (int i = 0; i < times; ++i) server_.enqueue(ScriptedAnswer{.status = status, .body = body});
  }
  // A v2 page whose header links to `next`.
  static std::string v2_page(const std::string& next) {
    return R"({"header":{"next_page":")" + next + R"("},"response":[]})";
  }

  HttpServer server_;
  feed::http::AgentTransport transport_;
  mutable std::mutex mutex_;
  std::vector<int> pauses_;
};

const ApiError* api(const std::expected<std::optional<std::vector<std::string>>, ThetaError>& r) {
  return r ? nullptr : r.error().as<ApiError>();
}
std::string parse_text(
    const std::expected<std::optional<std::vector<std::string>>, ThetaError>& r) {
  const ParseError* p = r ? nullptr : r.error().as<ParseError>();
  return p ? p->text : "<no parse error>";
}

TEST_F(FetchTest, RetriedStatusesPauseOneTwoThreeSecondsThenSucceedOrFail) {
  answer(571, "starting", 3);
  answer(200, "the body");
  auto pages = client(ApiVersion::V3).fetch(url("/v3/x"));
  ASSERT_TRUE(pages.has_value());
  EXPECT_EQ(pages->value(), std::vector<std::string>{"the body"});
  EXPECT_EQ(pauses(), (std::vector<int>{1, 2, 3}));

  for (std::uint16_t status : {429, 474, 571}) {
    {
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
  EXPECT_EQ(server_.requests().size(), 4u + 3 * 4u);
}

TEST_F(FetchTest, OtherStatusesFailAtOnceWithTheTerminalsName) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {500, "UNKNOWN"},    {301, "UNKNOWN"},        {403, "PERMISSION"},    {404, "NO_IMPL"},
      {471, "PERMISSION"}, {473, "INVALID_PARAMS"}, {570, "LARGE_REQUEST"}, {572, "UNCAUGHT_ERROR"},
      {478, "INVALID_SESSION_ID"},
  };
  for (const auto& [status, name] : cases) {
    answer(status, "why");
    auto r = client(ApiVersion::V2).fetch(url("/v2/x"));
    ASSERT_NE(api(r), nullptr) << status;
    EXPECT_EQ(*api(r), (ApiError{status, name, "why"}));
  }
  // A 204 answer carries no body.
  answer(204, "");
  EXPECT_EQ(*api(client(ApiVersion::V3).fetch(url("/v3/x"))), (ApiError{204, "UNKNOWN", ""}));
  EXPECT_TRUE(pauses().empty());
}

TEST_F(FetchTest, TheMessageIsTheTrimmedBodyCutTo400Characters) {
  answer(500, "\n " + std::string(1000, 'x') + " ");
  answer(500, " \t\n ");
  // Characters, not bytes: 399 letters and then two-byte ones.
  answer(500, std::string(399, 'a') + "\xc3\xa9\xc3\xa9");
  EXPECT_EQ(api(client(ApiVersion::V3).fetch(url("/a")))->message, std::string(400, 'x'));
  EXPECT_EQ(api(client(ApiVersion::V3).fetch(url("/a")))->message, "");
  EXPECT_EQ(api(client(ApiVersion::V3).fetch(url("/a")))->message,
            std::string(399, 'a') + "\xc3\xa9");
}

TEST_F(FetchTest, NoDataOnTheFirstPageOnlyIsEmpty) {
  answer(472, "No data");
  auto none = client(ApiVersion::V2).fetch(url("/v2/x"));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  answer(200, v2_page(url("/v2/x?page=2")));
  answer(472, "No data");
  auto later = client(ApiVersion::V2).fetch(url("/v2/x"));
  ASSERT_NE(api(later), nullptr);
  EXPECT_EQ(*api(later), (ApiError{472, "NO_DATA", "No data"}));
}

TEST_F(FetchTest, VersionTwoFollowsPagesUntilTheLastOne) {
  const std::string first = v2_page(url("/v2/x?page=2"));
  const std::string second = v2_page("null");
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
  answer(200, "not json");
  EXPECT_EQ(client(ApiVersion::V2).fetch(url("/v2/z"))->value(),
            std::vector<std::string>{"not json"});
  // Version 3 never pages.
  answer(200, v2_page(url("/v3/next")));
  EXPECT_EQ(client(ApiVersion::V3).fetch(url("/v3/x"))->value().size(), 1u);
  EXPECT_EQ(server_.requests().size(), 6u);
}

TEST_F(FetchTest, PagingLoopsAndForeignLinksFail) {
  answer(200, v2_page(url("/v2/x")));
  EXPECT_EQ(parse_text(client(ApiVersion::V2).fetch(url("/v2/x"))),
            "next_page loops back to " + url("/v2/x"));
  // A link off the loopback host is not followed.
  answer(200, v2_page("http://example.com/v2/x?page=2"));
  EXPECT_EQ(parse_text(client(ApiVersion::V2).fetch(url("/v2/x"))),
            "next_page leaves the loopback host: http://example.com/v2/x?page=2");
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(FetchTest, ACycleOfTwoPagesEndsAtTheTenThousandthPage) {
  const std::string a = url("/v2/a"), b = url("/v2/b");
  server_.respond([&](const testing_support::RecordedRequest& r) {
    return ScriptedAnswer{.status = 200, .body = v2_page(r.target == "/v2/a" ? b : a)};
  });
  EXPECT_EQ(parse_text(client(ApiVersion::V2).fetch(a)),
            "the Terminal paged past 10000 pages for " + a);
  EXPECT_EQ(server_.requests().size(), 10000u);
}

TEST_F(FetchTest, ARefusedConnectionFailsAtOnce) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
  auto r = client(ApiVersion::V3, closed).fetch(closed + "/v3/x");
  ASSERT_FALSE(r.has_value());
  const auto* unreachable = r.error().as<UnreachableError>();
  ASSERT_NE(unreachable, nullptr);
  EXPECT_EQ(unreachable->url, closed + "/v3/x");
  EXPECT_NE(unreachable->cause.find("refused"), std::string::npos) << unreachable->cause;
  EXPECT_TRUE(pauses().empty());
}

TEST_F(FetchTest, OtherTransportFailuresAreRetried) {
  feed::http::TransportOptions options;
  options.timeouts.loopback_head = std::chrono::milliseconds(100);
  const feed::http::AgentTransport impatient(options);
  for (int i = 0; i < 4; ++i) {
    server_.enqueue(ScriptedAnswer{.status = 200, .delay = std::chrono::milliseconds(2000)});
  }
  std::vector<int> pauses;
  Client c(impatient, ApiVersion::V3, base(),
           [&](std::chrono::seconds s) { pauses.push_back(static_cast<int>(s.count())); });
  auto r = c.fetch(url("/v3/slow"));
  ASSERT_FALSE(r.has_value());
  ASSERT_NE(r.error().as<UnreachableError>(), nullptr);
  EXPECT_EQ(r.error().as<UnreachableError>()->url, url("/v3/slow"));
  EXPECT_EQ(pauses, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(server_.wait_for_requests(4, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace thetadata
