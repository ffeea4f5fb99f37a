// GNOME's proxy settings, written through GSettings (its memory backend, with GNOME's own
// schema: testing/gnome_proxy_settings.h) and read back as the system proxy.
#include <gtest/gtest.h>

#include "feed/proxy/system_proxy.h"
#include "testing/gnome_proxy_settings.h"

namespace feed::proxy {
namespace {

using platform::proxy_settings::GnomeProxy;
using platform::proxy_settings::ProxyMode;
using Strings = std::vector<std::string>;

[[maybe_unused]] const auto* const kSchemas =
    ::testing::AddGlobalTestEnvironment(new testing_support::GnomeProxySchemas);

TEST(GnomeSystemProxy, ModesAndValues) {
  const Strings ignored = {"localhost", "127.0.0.0/8", "::1", "*.corp"};
  struct Case {
    const char* what;
    GnomeProxy gnome;
    SystemProxy proxy;
  };
  const Case cases[] = {
      {"none ignores every value",
       {.mode = ProxyMode::None,
        .autoconfig_url = "http://wpad.corp/p.pac",
        .ignore_hosts = ignored,
        .http = {"proxy.corp", 3128},
        .socks = {"socks.corp", 1080}},
       {}},
      {"manual, each kind with its host",
       {.mode = ProxyMode::Manual,
        .ignore_hosts = ignored,
        .http = {"proxy.corp", 3128},
        .https = {"secure.corp", 8443},
        .socks = {"socks.corp", 9050}},
       {.exceptions = ignored,
        .http = ProxyServer{"proxy.corp", 3128, ProxyKind::Http},
        .https = ProxyServer{"secure.corp", 8443, ProxyKind::Http},
        .socks = ProxyServer{"socks.corp", 9050, ProxyKind::Socks5h}}},
      {"manual, a port of 0 takes the default and a blank host is none",
       {.mode = ProxyMode::Manual,
        .http = {"  ", 3128},
        .https = {" secure.corp\t", 0},
        .socks = {"fe80::1", 0}},
       {.https = ProxyServer{"secure.corp", 443, ProxyKind::Http},
        .socks = ProxyServer{"fe80::1", 1080, ProxyKind::Socks5h}}},
      {"manual without hosts keeps only the exceptions",
       {.mode = ProxyMode::Manual, .ignore_hosts = ignored, .http = {"", 8080}},
       {.exceptions = ignored}},
      {"auto with a script is noticed, the hosts not followed",
       {.mode = ProxyMode::Auto,
        .autoconfig_url = "http://wpad.corp/p.pac",
        .ignore_hosts = ignored,
        .http = {"proxy.corp", 3128}},
       {.exceptions = ignored, .automatic = true}},
      {"auto without a script is discovery",
       {.mode = ProxyMode::Auto, .autoconfig_url = ""},
       {.automatic = true}},
      {"auto with a blank script address is discovery",
       {.mode = ProxyMode::Auto, .autoconfig_url = " \t"},
       {.automatic = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto written = testing_support::write_gnome_proxy(c.gnome);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(SystemProxy::current(), c.proxy);
  }
}

TEST(GnomeSystemProxy, AnHttpProxyAloneServesNoHttpsUrl) {
  ASSERT_TRUE(testing_support::write_gnome_proxy(
      {.mode = ProxyMode::Manual, .http = {"proxy.corp", 3128}}));
  const SystemProxy proxy = SystemProxy::current();
  EXPECT_EQ(proxy.entry_for(false), (ProxyServer{"proxy.corp", 3128, ProxyKind::Http}));
  EXPECT_FALSE(proxy.entry_for(true));
}

}  // namespace
}  // namespace feed::proxy
