// The proxy routes end to end: real proxies (tinyproxy, microsocks) on loopback ports
// carry requests for api.example.test, a name only the proxies resolve (to the test
// server), so a request arrives only if it really went through the proxy.
#include <gtest/gtest.h>

#include "feed/http/agent_transport.h"
#include "testing/gnome_proxy_settings.h"
#include "testing/http_server.h"
#include "testing/proxies.h"

namespace feed::http {
namespace {

using testing_support::HttpServer;
using testing_support::LoopbackProxy;
using testing_support::ProxyProgram;

[[maybe_unused]] const auto* const kSchemas =
    ::testing::AddGlobalTestEnvironment(new testing_support::GnomeProxySchemas);

constexpr const char* kHost = "api.example.test";
// 127.0.0.1 in IPv4-mapped form: reaches the test server, but is no loopback host by name.
constexpr const char* kMapped = "[::ffff:127.0.0.1]";

std::unique_ptr<LoopbackProxy> started(ProxyProgram program) {
  auto proxy = LoopbackProxy::start(program, {kHost});
  EXPECT_TRUE(proxy) << proxy.error();
  return proxy ? std::move(*proxy) : nullptr;
}

TransportOptions with_environment(std::map<std::string, std::string> variables) {
  TransportOptions options;
  options.environment = [variables](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
  options.system_settings = [](const proxy::ProxyRequest&) { return proxy::SystemChoice{}; };
  return options;
}

TransportOptions with_system(proxy::MacSettings settings) {
  TransportOptions options = with_environment({});
  options.system_settings = [system =
                                 proxy::from_mac(settings)](const proxy::ProxyRequest& request) {
    return system.choice_for(request);
  };
  return options;
}

bool came_through_tinyproxy(const testing_support::RecordedRequest& request) {
  return request.header("via").value_or("").find("tinyproxy") != std::string::npos;
}

// Sends a request for kHost, which only the proxy resolves, and one for kMapped, which the
// settings under test exempt: the first must come through tinyproxy, the second direct.
void expect_named_proxied_and_mapped_direct(const AgentTransport& transport,
                                            const HttpServer& server) {
  ASSERT_TRUE(transport.send({.url = server.url_for_host(kHost, "/named")}));
  ASSERT_TRUE(transport.send(
      {.url = "http://" + std::string(kMapped) + ":" + std::to_string(server.port()) + "/exempt"}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(came_through_tinyproxy(requests[0]));
  EXPECT_FALSE(came_through_tinyproxy(requests[1]));
}

TEST(ProxyRoute, EnvironmentProxyCarriesTheRequestAndItsCredentials) {
  auto tinyproxy = started(ProxyProgram::Tinyproxy);
  ASSERT_TRUE(tinyproxy);
  HttpServer server;
  server.enqueue({.status = 201, .body = "via proxy"});
  const AgentTransport transport(with_environment({{"HTTPS_PROXY", tinyproxy->address()}}));
  auto response = transport.send(
      {.url = server.url_for_host(kHost, "/v0/metadata.list_datasets"), .basic_user = "db-key"});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(*std::move(*response).text(), "via proxy");
  const auto request = server.requests().at(0);
  EXPECT_TRUE(came_through_tinyproxy(request));
  EXPECT_EQ(request.header("host"), std::string(kHost) + ":" + std::to_string(server.port()));
  EXPECT_EQ(request.header("authorization"), "Basic ZGIta2V5Og==");
}

TEST(ProxyRoute, NoProxyHostsGoDirect) {
  auto tinyproxy = started(ProxyProgram::Tinyproxy);
  ASSERT_TRUE(tinyproxy);
  HttpServer server;
  const std::string url = "http://" + std::string(kMapped) + ":" + std::to_string(server.port());
  const AgentTransport proxied(with_environment({{"http_proxy", tinyproxy->address()}}));
  const AgentTransport exempt(
      with_environment({{"http_proxy", tinyproxy->address()}, {"no_proxy", "::ffff:127.0.0.1"}}));
  ASSERT_TRUE(proxied.send({.url = url + "/proxied"}));
  ASSERT_TRUE(exempt.send({.url = url + "/direct"}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(came_through_tinyproxy(requests[0]));
  EXPECT_FALSE(came_through_tinyproxy(requests[1]));
}

TEST(ProxyRoute, HttpsThroughAnHttpProxyIsTunnelledWithConnect) {
  auto tinyproxy = started(ProxyProgram::Tinyproxy);
  ASSERT_TRUE(tinyproxy);
  HttpServer server;
  const AgentTransport transport(with_environment({{"ALL_PROXY", tinyproxy->address()}}));
  std::string url = server.url_for_host(kHost, "/v0/timeseries.get_range");
  url.replace(0, 4, "https");
  // The test server speaks no TLS, so the handshake fails, but only after the tunnel
  // carried the client's hello to it.
  auto response = transport.send({.url = url, .form = "a=b", .basic_user = "SECRET-KEY"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message.find("SECRET"), std::string::npos);
  const auto unreadable = server.unreadable();
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].at(0), '\x16');  // a TLS handshake record
}

TEST(ProxyRoute, SystemHttpProxyAndItsExceptions) {
  auto tinyproxy = started(ProxyProgram::Tinyproxy);
  ASSERT_TRUE(tinyproxy);
  HttpServer server;
  const AgentTransport transport(
      with_system({{"HTTPEnable", 1},
                   {"HTTPProxy", "127.0.0.1"},
                   {"HTTPPort", tinyproxy->port()},
                   {"ExceptionsList", std::vector<std::string>{"::FFFF:127.0.0.1"}}}));
  expect_named_proxied_and_mapped_direct(transport, server);
}

TEST(ProxyRoute, SystemSocksProxyResolvesTheName) {
  auto microsocks = started(ProxyProgram::Microsocks);
  ASSERT_TRUE(microsocks);
  HttpServer server;
  server.enqueue({.body = "over socks"});
  const AgentTransport transport(with_system(
      {{"SOCKSEnable", 1}, {"SOCKSProxy", "127.0.0.1"}, {"SOCKSPort", microsocks->port()}}));
  EXPECT_TRUE(std::holds_alternative<route::System>(transport.route(server.url_for_host(kHost))));
  auto response = transport.send({.url = server.url_for_host(kHost, "/socks")});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(*std::move(*response).text(), "over socks");
  EXPECT_EQ(server.requests().at(0).header("host"),
            std::string(kHost) + ":" + std::to_string(server.port()));
}

TEST(ProxyRoute, GnomeSettingsAloneChooseTheProxy) {
  auto tinyproxy = started(ProxyProgram::Tinyproxy);
  ASSERT_TRUE(tinyproxy);
  using platform::proxy_settings::ProxyMode;
  // GNOME's own rules: an IPv6 range exempts the mapped address, and the HTTP proxy alone
  // serves https URLs too.
  const auto written = testing_support::write_gnome_proxy(
      {.mode = ProxyMode::Manual,
       .ignore_hosts = {"localhost", "127.0.0.0/8", "::1", "::ffff:127.0.0.0/104"},
       .http = {"127.0.0.1", tinyproxy->port()}});
  ASSERT_TRUE(written) << written.error();
  HttpServer server;
  // No proxy variable; the system settings as the program reads them.
  TransportOptions options = with_environment({});
  options.system_settings = &proxy::system_choice;
  const AgentTransport transport(options);
  expect_named_proxied_and_mapped_direct(transport, server);
  std::string url = server.url_for_host(kHost, "/v0/metadata.list_datasets");
  url.replace(0, 4, "https");
  // The test server speaks no TLS: the handshake fails once the tunnel carried the hello.
  ASSERT_FALSE(transport.send({.url = url}));
  const auto unreadable = server.unreadable();
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].at(0), '\x16');  // a TLS handshake record
}

}  // namespace
}  // namespace feed::http
