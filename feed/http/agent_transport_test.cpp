// The transport against a real HTTP server on 127.0.0.1.
#include "feed/http/agent_transport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <expected>
#include <string>
#include <thread>

#include "testing/http_server.h"
#include "testing/zstd_frames.h"

namespace feed::http {
namespace {

using namespace std::chrono_literals;
using testing_support::Cut;
using testing_support::Framing;
using testing_support::HttpServer;
using testing_support::ScriptedAnswer;

// A loopback port nothing listens on.
std::uint16_t closed_port() {
  // The socket is bound to the zeroed address's port 0, so the kernel picks a free ephemeral
  // loopback port.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  // getsockname reads back the port the kernel chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // The socket never listens and is closed, so connections to the returned port are refused.
  close(fd);
  return ntohs(address.sin_port);
}

// The options of a transport that sees no proxy variables and the given system settings.
TransportOptions isolated(proxy::SystemProxy system = {}) {
  TransportOptions options;
  // Every variable name is answered as unset, so the transport finds no environment proxy whatever
  // the process environment holds.
  options.environment = [](const char*) { return std::optional<std::string>(); };
  // The system settings keep their own copy of `system`; the default SystemProxy is used when none
  // is passed.
  options.system_settings = [system](const proxy::ProxyRequest& request) {
    return system.choice_for(request);
  };
  return options;
}

// The IPv4-mapped form of 127.0.0.1: it reaches the loopback server but is not a
// loopback host by name, so it takes the direct or a proxy route.
std::string mapped_url(std::uint16_t port, std::string_view path = "/") {
  return "http://[::ffff:127.0.0.1]:" + std::to_string(port) + std::string(path);
}

TEST(AgentTransport, GetAnswersEveryStatusAsAResponse) {
  HttpServer server;
  // The headers include a padded value, a value holding ": ", and the same name twice in different
  // letter case.
  server.enqueue({.status = 404,
                  .headers = {{"Retry-After", " 5 "}, {"X-Note", "a: b"}, {"x-note", "second"}},
                  .body = "no such path"});
  const AgentTransport transport(isolated());
  const std::string url = server.url("/v3/option/list/expirations?symbol=SPY&format=json");
  // A 404 comes back as a response, not as an Unreachable error.
  auto response = transport.send({.url = url});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->url, url);
  // The head's fields in order, values trimmed; looked up in any letter case, the first
  // of a name counting.
  ASSERT_GE(response->headers.size(), 3u);
  EXPECT_EQ(response->headers[0], (HttpHeader{"Retry-After", "5"}));
  EXPECT_EQ(response->header("retry-after"), "5");
  EXPECT_EQ(response->header("X-NOTE"), "a: b");
  // The server adds content-length for the 12-byte body "no such path".
  EXPECT_EQ(response->header("content-length"), "12");
  // A prefix of a header name does not match: lookup compares whole names.
  EXPECT_EQ(response->header("Retry"), std::nullopt);
  // text() consumes the response, hence the move from it.
  EXPECT_EQ(*std::move(*response).text(), "no such path");

  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/v3/option/list/expirations?symbol=SPY&format=json");
  EXPECT_EQ(request.version, "HTTP/1.1");
  // The transport asks for gzip, and sends no authorization or content-type when no user or form
  // is given.
  EXPECT_EQ(request.header("accept-encoding"), "gzip");
  EXPECT_EQ(request.header_count("authorization"), 0u);
  EXPECT_EQ(request.header_count("content-type"), 0u);
  EXPECT_TRUE(request.body.empty());
}

TEST(AgentTransport, BasicCredentialsTravelInOneAuthorizationHeader) {
  HttpServer server;
  const AgentTransport transport(isolated());
  // Only a user name is given; the password is empty.
  ASSERT_TRUE(
      transport.send({.url = server.url("/v0/metadata.list_datasets"), .basic_user = "db-key"}));
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.header_count("authorization"), 1u);
  // This is the value basic_authorization("db-key") gives, in a single header.
  EXPECT_EQ(request.header("authorization"), "Basic ZGIta2V5Og==");
  EXPECT_EQ(request.target, "/v0/metadata.list_datasets");
}

TEST(AgentTransport, PostSendsTheFormVerbatimWithContentTypeFirst) {
  HttpServer server;
  const AgentTransport transport(isolated());
  // Large enough that a client would otherwise wait for 100 Continue.
  const std::string form =
      "dataset=OPRA.PILLAR&start=2024-03-08T05%3A00%3A00Z&pad=" + std::string(5000, 'x');
  ASSERT_TRUE(transport.send(
      {.url = server.url("/v0/timeseries.get_range"), .form = form, .basic_user = "db-key"}));
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, form);
  EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
  // With no Expect header, the large body goes out with the head and is not held back waiting for
  // 100 Continue.
  EXPECT_EQ(request.header_count("expect"), 0u);
  // The names are matched in lowercase as the server records them, and the positions keep the
  // order in which they were sent.
  std::size_t content_type = 0, authorization = 0;
  for (std::size_t i = 0; i < request.headers.size(); ++i) {
    if (request.headers[i].name == "content-type") content_type = i;
    if (request.headers[i].name == "authorization") authorization = i;
  }
  // content-type must come before authorization.
  EXPECT_LT(content_type, authorization);
}

TEST(AgentTransport, ChunkedZstdBodyStreamsAsLines) {
  std::string text;
  // Builds 20000 JSON lines, each ending in a line feed.
  for (int i = 0; i < 20000; ++i) text += "{\"ts\":\"" + std::to_string(i) + "\"}\n";
  HttpServer server;
  // The compressed body is sent in chunks of 1000 bytes, so chunk edges fall inside frames and
  // lines.
  server.enqueue({.body = testing_support::zstd_frames(text, 50000),
                  .framing = Framing::Chunked,
                  .chunk_size = 1000});
  const AgentTransport transport(isolated());
  auto response = transport.send({.url = server.url("/lines")});
  ASSERT_TRUE(response);
  // opened() recognizes the zstd body and decompresses it while the lines are read.
  auto lines = std::move(*response).opened();
  ASSERT_TRUE(lines);
  int count = 0;
  std::string last;
  while (true) {
    auto line = lines->next();
    ASSERT_TRUE(line) << line.error().message;
    // A present but empty optional marks the end of the body.
    if (!*line) break;
    last = **line;
    ++count;
  }
  EXPECT_EQ(count, 20000);
  // The last line comes back without its line feed.
  EXPECT_EQ(last, "{\"ts\":\"19999\"}");
}

TEST(AgentTransport, RefusedConnectionSaysRefusedAndNamesNoCredential) {
  const AgentTransport transport(isolated());
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/v2/list";
  // The request carries a form and a credential, so the failure path has a key it could reveal.
  auto response = transport.send({.url = url, .form = "a=b", .basic_user = "SECRET-KEY"});
  ASSERT_FALSE(response);
  // The error names the URL exactly as it was sent.
  EXPECT_EQ(response.error().url, url);
  EXPECT_NE(response.error().message.find("Connection refused"), std::string::npos)
      << response.error().message;
  // The error message must not contain the credential.
  EXPECT_EQ(response.error().message.find("SECRET"), std::string::npos);
  EXPECT_EQ(response.error().message.find("U0VDUkVU"), std::string::npos);
}

TEST(AgentTransport, InvalidUrlIsUnreachable) {
  const AgentTransport transport(isolated());
  // The URLs are text with no scheme, a non-HTTP scheme and a scheme with no host; each must fail
  // with its URL echoed and some message.
  for (const char* url : {"not a url", "file:///etc/hostname", "http://"}) {
    auto response = transport.send({.url = url});
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().url, url);
    EXPECT_FALSE(response.error().message.empty());
  }
}

TEST(AgentTransport, LateResponseHeadIsATimeout) {
  HttpServer server;
  // The server waits 5 s before answering.
  server.enqueue({.delay = 5s});
  TransportOptions options = isolated();
  options.timeouts.loopback_head = 300ms;
  const AgentTransport transport(options);
  const auto started = std::chrono::steady_clock::now();
  auto response = transport.send({.url = server.url("/slow")});
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message.find("timeout"), std::string::npos)
      << response.error().message;
  // Ending well under the server's 5 s shows that the limit, not the server, ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(AgentTransport, StalledBodyIsATimeoutOnReading) {
  HttpServer server;
  // The head and 10 of the 1000 body bytes arrive, then the server goes silent.
  server.enqueue({.body = std::string(1000, 'x'), .cut_after = 10, .cut = Cut::Stall});
  TransportOptions options = isolated();
  options.timeouts.body = 300ms;
  const AgentTransport transport(options);
  auto response = transport.send({.url = server.url("/stall")});
  // send succeeds because the head arrived; the body limit then fails text().
  ASSERT_TRUE(response);
  auto text = std::move(*response).text();
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().message.find("timeout"), std::string::npos) << text.error().message;
}

// The whole exchange within its limit, however its phases share it: a head 0.3 s late and
// a body that would trickle in for 10 s end at the limit of 1 s, long before the phases'
// own 5 s.
TEST(AgentTransport, AnExchangeLimitCoversTheHeadAndTheBodyTogether) {
  HttpServer server;
  server.enqueue(
      {.body = std::string(1000, 'x'), .delay = 300ms, .write_size = 1, .write_pause = 10ms});
  TransportOptions options = isolated();
  options.timeouts.loopback_head = 5s;
  options.timeouts.body = 5s;
  options.timeouts.exchange = 1s;
  const AgentTransport transport(options);
  const auto started = std::chrono::steady_clock::now();
  auto response = transport.send({.url = server.url("/trickle")});
  ASSERT_TRUE(response);
  auto text = std::move(*response).text();
  ASSERT_FALSE(text);
  // The message names the exchange limit, not either phase limit.
  EXPECT_EQ(text.error().message, "timeout: the answer did not arrive whole within 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(AgentTransport, ConnectionClosedMidBodyFailsTheRead) {
  for (Framing framing : {Framing::ContentLength, Framing::Chunked}) {
    HttpServer server;
    // For each framing, the server closes after sending 5000 of the 100000 body bytes.
    server.enqueue({.body = std::string(100000, 'x'), .framing = framing, .cut_after = 5000});
    const AgentTransport transport(isolated());
    auto response = transport.send({.url = server.url("/cut")});
    // The head was whole, so only the body read fails, and its error names the request URL.
    ASSERT_TRUE(response);
    auto text = std::move(*response).text();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().url, server.url("/cut"));
    EXPECT_FALSE(text.error().message.empty());
  }
}

// A load's cancel: the transfers under way end within moments, whether they wait for the
// head or for the rest of a body that arrives a byte a second, and nothing more is sent.
TEST(AgentTransport, AStopAbandonsTheTransfersUnderWayAndSendsNothingMore) {
  HttpServer server;
  // /late-head holds its head back for 30 s; every other target sends 30 bytes, one per second.
  server.respond([](const testing_support::RecordedRequest& request) {
    if (request.target == "/late-head") return ScriptedAnswer{.delay = 30s};
    return ScriptedAnswer{.body = std::string(30, 'x'), .write_size = 1, .write_pause = 1s};
  });
  // The same flag is seen through StopSignal by all transfers started with these options.
  std::atomic<bool> cancel = false;
  TransportOptions options = isolated();
  options.stop = StopSignal(cancel);
  const AgentTransport transport(options);
  auto trickling = transport.send({.url = server.url("/trickling-body")});
  ASSERT_TRUE(trickling) << trickling.error().message;
  std::expected<std::string, Unreachable> body;
  // The reader thread blocks in text() on the trickling body.
  std::thread reader([&] { body = std::move(*trickling).text(); });
  std::expected<HttpResponse, Unreachable> late = std::unexpected(Unreachable{});
  // The sender thread blocks waiting for the late head.
  std::thread sender([&] { late = transport.send({.url = server.url("/late-head")}); });
  // Both requests must reach the server before the stop, so one transfer is mid-body and the other
  // mid-wait.
  ASSERT_TRUE(server.wait_for_requests(2, 10s));

  const auto stopped = std::chrono::steady_clock::now();
  cancel = true;
  reader.join();
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);  // the fake takes 30 s for each
  ASSERT_FALSE(late);
  // Each stopped transfer reports kStoppedText together with its own URL.
  EXPECT_EQ(late.error(), (Unreachable{server.url("/late-head"), kStoppedText}));
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error(), (Unreachable{server.url("/trickling-body"), kStoppedText}));

  // Once stopped, the transport refuses new sends.
  auto after = transport.send({.url = server.url("/after")});
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), (Unreachable{server.url("/after"), kStoppedText}));
  // The server saw only the two earlier requests, so the refused send put nothing on the wire.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(AgentTransport, RequestsOnOneRouteReuseTheConnection) {
  HttpServer server;
  const AgentTransport transport(isolated());
  for (int i = 0; i < 3; ++i) {
    auto response = transport.send({.url = server.url("/again")});
    ASSERT_TRUE(response);
    // Each body is read whole before the next request is sent.
    ASSERT_TRUE(std::move(*response).text());
  }
  // The server must see all three requests on a single connection.
  EXPECT_EQ(server.connections(), 1u);
}

TEST(AgentTransport, ResponseOutlivesItsTransport) {
  HttpServer server;
  server.enqueue({.body = "kept"});
  std::optional<HttpResponse> response;
  {
    const AgentTransport transport(isolated());
    auto sent = transport.send({.url = server.url("/")});
    ASSERT_TRUE(sent);
    // The response is kept past the end of the block in which its transport is destroyed.
    response = std::move(*sent);
  }
  // The body must still be readable after the transport is gone.
  EXPECT_EQ(*std::move(*response).text(), "kept");
}

TEST(AgentTransport, ManyThreadsAtOnceOnOneTransport) {
  HttpServer server;
  server.respond([](const testing_support::RecordedRequest& request) {
    // Each answer echoes its target after 50 ms, so the requests of one round overlap.
    return ScriptedAnswer{.body = request.target, .delay = 50ms};
  });
  const AgentTransport transport(isolated());
  constexpr int kThreads = 32;
  std::vector<std::string> bodies(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2 * kThreads; ++i) {  // two rounds per thread, the second reusing
    // At i == 32 the first round is joined before the second starts, so the second round can reuse
    // the first round's connections.
    if (i == kThreads) {
      for (auto& t : threads) t.join();
      threads.clear();
    }
    threads.emplace_back([&, i] {
      auto response = transport.send({.url = server.url("/day/" + std::to_string(i))});
      // Round two overwrites round one's slot: slot 0 ends up holding "/day/32".
      if (response) bodies[i % kThreads] = std::move(*response).text().value_or("read failed");
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(bodies[i], "/day/" + std::to_string(i + kThreads));
  // 64 requests over at most 32 connections shows that the second round reused them.
  EXPECT_LE(server.connections(), static_cast<std::size_t>(kThreads));
}

TEST(AgentTransport, ClientNeverReadsTheProxyVariablesItself) {
  // Every variable libcurl would look at points at a dead proxy; the transport reads
  // none (isolated), so a direct request must still arrive.
  const std::string dead = "http://127.0.0.1:" + std::to_string(closed_port());
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    // Each of these variables points at a port where nothing listens.
    setenv(name, dead.c_str(), 1);
  }
  // An empty NO_PROXY exempts no host.
  setenv("NO_PROXY", "", 1);
  HttpServer server;
  const AgentTransport transport(isolated());
  // The mapped address is not loopback by name, so a client that read these variables would send
  // this request to the dead proxy.
  auto direct = transport.send({.url = mapped_url(server.port(), "/direct")});
  auto loopback = transport.send({.url = server.url("/loopback")});
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "NO_PROXY"}) {
    // The variables are unset before any assertion, so a failure does not leave them set for later
    // tests.
    unsetenv(name);
  }
  ASSERT_TRUE(direct) << direct.error().message;
  ASSERT_TRUE(loopback) << loopback.error().message;
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(AgentTransport, LoopbackIgnoresEnvironmentAndSystemProxies) {
  const std::uint16_t dead = closed_port();
  // The system settings route HTTP and SOCKS through a dead loopback port.
  TransportOptions options = isolated(proxy::from_mac({{"HTTPEnable", 1},
                                                       {"HTTPProxy", "127.0.0.1"},
                                                       {"HTTPPort", dead},
                                                       {"SOCKSEnable", 1},
                                                       {"SOCKSProxy", "127.0.0.1"},
                                                       {"SOCKSPort", dead}}));
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(dead);
  // The environment also names a dead proxy in HTTPS_PROXY.
  options.environment = [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "HTTPS_PROXY") return dead_proxy;
    return std::nullopt;
  };
  HttpServer server;
  const AgentTransport transport(options);
  // The environment proxy was read, so it is loopback that avoids it.
  ASSERT_TRUE(transport.environment_proxy());
  auto response =
      transport.send({.url = "http://LocalHost:" + std::to_string(server.port()) + "/"});
  ASSERT_TRUE(response) << response.error().message;
  // The Host header keeps the case in which the URL was written.
  EXPECT_EQ(server.requests().at(0).header("host"), "LocalHost:" + std::to_string(server.port()));
}

TEST(AgentTransport, SystemProxyFailureNamesTheProxy) {
  const std::uint16_t dead = closed_port();
  const AgentTransport transport(isolated(
      proxy::from_mac({{"HTTPEnable", 1}, {"HTTPProxy", " 127.0.0.1 "}, {"HTTPPort", dead}})));
  auto response = transport.send({.url = "http://api.example.test/v0"});
  ASSERT_FALSE(response);
  const std::string& message = response.error().message;
  EXPECT_NE(message.find("Connection refused"), std::string::npos) << message;
  // The message ends by naming the proxy, with the spaces trimmed, as host:port.
  EXPECT_TRUE(message.ends_with(", through the system proxy at 127.0.0.1:" + std::to_string(dead)))
      << message;
}

TEST(AgentTransport, AutomaticConfigurationGoesDirectAndSaysSo) {
  HttpServer server;
  // An automatic proxy configuration is not read, so requests go direct.
  const AgentTransport transport(isolated(proxy::SystemProxy{.automatic = true}));
  // Success against the live server shows that the direct route was taken.
  ASSERT_TRUE(transport.send({.url = mapped_url(server.port())}));  // direct: it arrives
  auto response = transport.send({.url = mapped_url(closed_port())});
  ASSERT_FALSE(response);
  // A direct failure under automatic configuration adds a hint to set HTTPS_PROXY.
  EXPECT_TRUE(response.error().message.ends_with(
      "; the system uses an automatic proxy configuration, which Quandrel does not read, so set "
      "HTTPS_PROXY to the proxy's address"))
      << response.error().message;
}

}  // namespace
}  // namespace feed::http
