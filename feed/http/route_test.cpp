#include "feed/http/route.h"

#include <gtest/gtest.h>

#include <map>

#include "feed/http/environment_proxy.h"

namespace feed::http {
namespace {

using proxy::ProxyKind;
using proxy::ProxyServer;
using proxy::SystemProxy;

TEST(LoopbackHost, NamesAndLiterals) {
  for (const char* host : {"localhost", "LocalHost", "api.localhost", "a.b.LOCALHOST", "127.0.0.1",
                           "127.255.3.4", "[::1]", "::1", "[0:0:0:0:0:0:0:1]"}) {
    EXPECT_TRUE(is_loopback_host(host)) << host;
  }
  for (const char* host : {"localhost.example.com", "localhost.", "xlocalhost", "128.0.0.1",
                           "api.example.test", "[::2]", "[::ffff:127.0.0.1]", "10.0.0.1"}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
}

// System settings with an HTTPS proxy and a SOCKS proxy that counts how often it is read.
struct CountingSettings {
  int reads = 0;
  SystemProxy settings =
      proxy::from_mac({{"HTTPSEnable", 1},
                       {"HTTPSProxy", "proxy.corp"},
                       {"HTTPSPort", 3128},
                       {"SOCKSEnable", 1},
                       {"SOCKSProxy", "socks.corp"},
                       {"ExceptionsList", std::vector<std::string>{"*.internal"}}});
  SystemSettings source() {
    return [this](const proxy::ProxyRequest& request) {
      ++reads;
      return settings.choice_for(request);
    };
  }
};

TEST(RouteFor, LoopbackWinsOverEveryProxy) {
  CountingSettings system;
  for (const char* url : {"http://LOCALHOST:25503/v3", "http://127.0.0.1:25510/v2",
                          "https://x.localhost/", "http://[::1]:8080/"}) {
    EXPECT_EQ(route_for(url, true, system.source()), Route(route::Loopback{})) << url;
    EXPECT_EQ(route_for(url, false, system.source()), Route(route::Loopback{})) << url;
  }
  EXPECT_EQ(system.reads, 0);
}

TEST(RouteFor, EnvironmentProxyWinsWithoutReadingSystemSettings) {
  CountingSettings system;
  EXPECT_EQ(route_for("https://hist.databento.com/v0", true, system.source()),
            Route(route::Environment{}));
  EXPECT_EQ(route_for("http://localhost.example.com/", true, system.source()),
            Route(route::Environment{}));
  EXPECT_EQ(system.reads, 0);
}

TEST(RouteFor, SystemSettingsReadForEveryRequest) {
  CountingSettings system;
  EXPECT_EQ(route_for("https://hist.databento.com/v0", false, system.source()),
            Route(route::System{ProxyServer{"proxy.corp", 3128, ProxyKind::Http}}));
  EXPECT_EQ(route_for("http://hist.databento.com/v0", false, system.source()),
            Route(route::System{ProxyServer{"socks.corp", 1080, ProxyKind::Socks5h}}));
  EXPECT_EQ(route_for("https://db.internal/", false, system.source()), Route(route::Direct{}));
  EXPECT_EQ(system.reads, 3);
}

TEST(RouteFor, AutomaticOnlyWhenNoEntryApplies) {
  CountingSettings system;
  system.settings.automatic = true;
  EXPECT_TRUE(std::holds_alternative<route::System>(
      route_for("https://api.example.test/", false, system.source())));
  system.settings = SystemProxy{.automatic = true};
  EXPECT_EQ(route_for("https://api.example.test/", false, system.source()),
            Route(route::Automatic{}));
  system.settings = SystemProxy{};
  EXPECT_EQ(route_for("https://api.example.test/", false, system.source()), Route(route::Direct{}));
}

TEST(RouteFor, UnparsableUrlIsDirect) {
  CountingSettings system;
  for (const char* url : {"", "not a url", "http://", "/relative/path"}) {
    EXPECT_EQ(route_for(url, true, system.source()), Route(route::Direct{})) << url;
  }
}

TEST(RoutedFailure, NamesTheSystemProxyOrTheAutomaticConfiguration) {
  EXPECT_EQ(routed_failure(route::System{ProxyServer{"proxy.corp", 3128, ProxyKind::Http}}, "boom"),
            "boom, through the system proxy at proxy.corp:3128");
  EXPECT_EQ(routed_failure(route::System{ProxyServer{"fe80::1", 1080, ProxyKind::Socks5h}}, "boom"),
            "boom, through the system proxy at [fe80::1]:1080");
  EXPECT_EQ(routed_failure(route::Automatic{}, "boom"),
            "boom; the system uses an automatic proxy configuration, which Quandrel does not "
            "read, so set HTTPS_PROXY to the proxy's address");
  for (const Route& plain :
       {Route(route::Loopback{}), Route(route::Direct{}), Route(route::Environment{})}) {
    EXPECT_EQ(routed_failure(plain, "boom"), "boom");
  }
}

TEST(EnvironmentProxy, FirstParsableVariableInOrder) {
  const auto read = [](std::map<std::string, std::string> variables) {
    return read_environment_proxy([&](const char* name) -> std::optional<std::string> {
      const auto it = variables.find(name);
      if (it == variables.end()) return std::nullopt;
      return it->second;
    });
  };
  EXPECT_FALSE(read({}));
  EXPECT_EQ(read({{"http_proxy", "h:1"}, {"HTTPS_PROXY", "s:2"}, {"all_proxy", "a:3"}})->address,
            "a:3");
  EXPECT_EQ(read({{"ALL_PROXY", "http://bad host"}, {"https_proxy", "socks5h://s:2"}})->address,
            "socks5h://s:2");
  EXPECT_EQ(read({{"ALL_PROXY", ""}, {"HTTP_PROXY", "gopher://g:1"}, {"http_proxy", "p"}})->address,
            "p");
  EXPECT_EQ(*read({{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "a.test"}, {"no_proxy", "b.test"}}),
            (EnvironmentProxy{"p:1", "a.test"}));
  EXPECT_EQ(read({{"HTTPS_PROXY", "p:1"}, {"no_proxy", "b.test"}})->no_proxy, "b.test");
  EXPECT_EQ(read({{"NO_PROXY", "a.test"}}), std::nullopt);
}

TEST(EnvironmentProxy, ParsesTheClientsProxyForms) {
  for (const char* good :
       {"proxy:3128", "http://proxy:3128", "https://proxy", "socks5h://[::1]:1080", "socks4a://p:1",
        "http://user:secret@proxy:3128/"}) {
    EXPECT_TRUE(parses_as_proxy(good)) << good;
  }
  for (const char* bad : {"", "http://", "ftp://proxy:21", "http://a b:1", "://x"}) {
    EXPECT_FALSE(parses_as_proxy(bad)) << bad;
  }
}

}  // namespace
}  // namespace feed::http
