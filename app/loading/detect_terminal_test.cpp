// The terminal probe against the fake terminal and scripted servers on 127.0.0.1.
#include "app/loading/detect_terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_terminal.h"
#include "testing/http_server.h"

namespace quandrel_lib {
namespace {

using thetadata::ApiVersion;

// A server that answers `status` to every request, with a JSON body.
class Answering {
 public:
  // Every request gets `status` with the body "{}", so one class stands in for both a missing port
  // (404) and a failing one (500).
  explicit Answering(std::uint16_t status) {
    server_.respond([status](const testing_support::RecordedRequest&) {
      return testing_support::ScriptedAnswer{.status = status, .body = "{}"};
    });
  }
  std::string url() const { return server_.url(""); }
  std::vector<testing_support::RecordedRequest> requests() const { return server_.requests(); }

 private:
  testing_support::HttpServer server_;
};

// Each case pairs a version-3 and a version-2 address with the expected result. Any answer but
// 404, a 500 included, counts as a terminal; a 404 or the closed port does not, and version 3 wins
// when both answer.
TEST(DetectTerminal, AsksVersionThreeFirstThenVersionTwo) {
  testing_support::FakeTerminal terminal;
  Answering missing(404);
  Answering failing(500);
  // An address at closed_port(), where every case expects no terminal to be found.
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
  const struct {
    std::string v3;
    std::string v2;
    std::optional<ApiVersion> found;
  } cases[] = {
      {terminal.base_url(), closed, ApiVersion::V3},
      {failing.url(), closed, ApiVersion::V3},  // any answer but 404
      {missing.url(), terminal.base_url(), ApiVersion::V2},
      {closed, terminal.base_url(), ApiVersion::V2},
      {closed, failing.url(), ApiVersion::V2},
      {missing.url(), missing.url(), std::nullopt},
      {closed, closed, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detect_terminal_at(c.v3, c.v2), c.found) << c.v3 << " " << c.v2;
  }
  // The 404 server is asked three times: as version 3 in its third case, then as version 3 and
  // version 2 in the case where both addresses are missing. So the first request shows the
  // version-3 probe target and the last shows the version-2 one.
  const auto asked = missing.requests();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked.front().target, "/v3/option/list/expirations?symbol=SPY&format=json");
  EXPECT_EQ(asked.back().target, "/v2/list/expirations?root=SPY");
}

}  // namespace
}  // namespace quandrel_lib
