#include "thetadata/probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "feed/http/agent_transport.h"
#include "testing/fake_terminal.h"
#include "testing/http_server.h"

namespace thetadata {
namespace {

using testing_support::HttpServer;
using testing_support::ScriptedAnswer;

std::string base(const HttpServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port());
}

TEST(ProbeTerminal, TheFirstVersionThatAnswersAnythingButNotFound) {
  struct Case {
    std::optional<std::uint16_t> v3, v2;
    std::optional<ApiVersion> expected;
  };
  const Case cases[] = {
      {200, 200, ApiVersion::V3},
      {500, std::nullopt, ApiVersion::V3},
      {571, 404, ApiVersion::V3},
      {404, 200, ApiVersion::V2},
      {std::nullopt, 472, ApiVersion::V2},
      {std::nullopt, std::nullopt, std::nullopt},
      {404, 404, std::nullopt},
      {std::nullopt, 404, std::nullopt},
  };
  // A proxy in the environment changes nothing: loopback requests never use one.
  feed::http::TransportOptions options = probe_transport_options();
  options.environment = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "HTTPS_PROXY" || std::string_view(name) == "ALL_PROXY") {
      return "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
    }
    return std::nullopt;
  };
  const feed::http::AgentTransport transport(options);
  ASSERT_TRUE(transport.environment_proxy().has_value());
  for (const Case& c : cases) {
    std::optional<HttpServer> v3, v2;
    std::string v3_url = "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
    std::string v2_url = "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
    if (c.v3) {
      v3.emplace();
      v3->enqueue(ScriptedAnswer{.status = *c.v3, .body = "answer"});
      v3_url = base(*v3);
    }
    if (c.v2) {
      v2.emplace();
      v2->enqueue(ScriptedAnswer{.status = *c.v2, .body = "answer"});
      v2_url = base(*v2);
    }
    EXPECT_EQ(probe_terminal(transport, v3_url, v2_url), c.expected)
        << (c.v3 ? *c.v3 : 0) << " " << (c.v2 ? *c.v2 : 0);
    if (v3) {
      ASSERT_EQ(v3->requests().size(), 1u);
      EXPECT_EQ(v3->requests()[0].target, "/v3/option/list/expirations?symbol=SPY&format=json");
    }
    // The version-2 port is asked only when version 3 gave nothing.
    if (v2) {
      const bool asked = c.expected != ApiVersion::V3;
      EXPECT_EQ(v2->requests().size(), asked ? 1u : 0u);
      if (asked) {
        EXPECT_EQ(v2->requests()[0].target, "/v2/list/expirations?root=SPY");
      }
    }
  }
}

TEST(ProbeTerminal, FindsTheFakeTerminalOnEitherPort) {
  testing_support::FakeTerminal terminal;
  HttpServer missing;
  missing.respond(
      [](const testing_support::RecordedRequest&) { return ScriptedAnswer{.status = 404}; });
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
  EXPECT_EQ(probe_terminal(terminal.base_url(), closed), ApiVersion::V3);
  EXPECT_EQ(probe_terminal(base(missing), terminal.base_url()), ApiVersion::V2);
  EXPECT_EQ(probe_terminal(closed, terminal.base_url()), ApiVersion::V2);
}

// A process that accepts the connection and never answers, as a hung terminal does: the
// probe gives up on that port within its give-up time and asks the other one.
TEST(ProbeTerminal, GivesUpOnAPortThatNeverAnswers) {
  HttpServer silent;  // holds every answer until the server goes
  silent.respond([](const testing_support::RecordedRequest&) {
    return ScriptedAnswer{.delay = std::chrono::hours(1)};
  });
  testing_support::FakeTerminal terminal;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(probe_terminal(base(silent), terminal.base_url()), ApiVersion::V2);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(silent.requests().size(), 1u);
  EXPECT_GE(took, kProbeGiveUp);
  EXPECT_LT(took, 2 * kProbeGiveUp);
}

// Both ports answer 404 late, after 2.7 s, and then trickle their bodies: one deadline per
// port covers the head and the body, so the probe ends within about twice its give-up
// time, where a time-out for each of the two used to hold it some 11 s. Loose bound: CI is
// loaded.
TEST(ProbeTerminal, OneDeadlinePerPortCoversALateHeadAndATricklingBody) {
  const ScriptedAnswer late_and_slow{.status = 404,
                                     .body = std::string(200, 'x'),
                                     .delay = std::chrono::milliseconds(2'700),
                                     .write_size = 1,
                                     .write_pause = std::chrono::milliseconds(50)};
  HttpServer v3, v2;
  v3.enqueue(late_and_slow);
  v2.enqueue(late_and_slow);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(probe_terminal(base(v3), base(v2)), std::nullopt);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(v3.requests().size(), 1u);
  EXPECT_EQ(v2.requests().size(), 1u);
  EXPECT_GE(took, 2 * std::chrono::milliseconds(2'700));
  EXPECT_LT(took, std::chrono::seconds(9));
}

}  // namespace
}  // namespace thetadata
