// GNOME's proxy settings, written through GSettings (its memory backend, with GNOME's own
// schema: testing/gnome_proxy_settings.h) and followed as the transport follows them,
// held against GNOME's own resolver (glib-networking's) for the same settings.
#include <gtest/gtest.h>

#include "feed/http/route.h"
#include "feed/proxy/system_proxy.h"
#include "testing/gnome_proxy_settings.h"

namespace feed::proxy {
namespace {

using http::Route;
using platform::proxy_settings::GnomeProxy;
using platform::proxy_settings::ProxyHost;
using platform::proxy_settings::ProxyMode;
namespace route = http::route;

// Registers the environment that installs the schemas before any test runs; gtest owns the object,
// and the pointer is kept only so the call runs during static initialization.
[[maybe_unused]] const auto* const kSchemas =
    ::testing::AddGlobalTestEnvironment(new testing_support::GnomeProxySchemas);

// The route of a request for `url` under the settings written now, with no proxy variable.
Route route_now(const char* url) { return http::route_for(url, false, &system_choice); }

// Each case writes the whole settings and routes one URL through system_choice: None ignores every
// stored value, Auto gives Automatic whatever else is set, and Manual with hosts blank after
// trimming goes direct.
TEST(GnomeSystemProxy, ModesAndServers) {
  const std::vector<std::string> ignored = {"localhost", "127.0.0.0/8", "::1", "*.corp"};
  struct Case {
    const char* what;
    GnomeProxy gnome;
    const char* url;
    Route route;
  };
  const Case cases[] = {
      {"none ignores every value",
       {.mode = ProxyMode::None,
        .autoconfig_url = "http://wpad.corp/p.pac",
        .http = {"proxy.corp", 3128},
        .socks = {"socks.corp", 1080}},
       "https://hist.databento.com/v0",
       route::Direct{}},
      {"manual, the HTTPS proxy's host trimmed, spoken to in HTTP",
       {.mode = ProxyMode::Manual, .https = {" secure.corp\t", 8443}},
       "https://hist.databento.com/v0",
       route::System{{"secure.corp", 8443, ProxyKind::Http}}},
      {"manual, the SOCKS proxy in SOCKS5 with names resolved by it",
       {.mode = ProxyMode::Manual, .socks = {"fe80::1", 9050}},
       "http://api.example.test/",
       route::System{{"fe80::1", 9050, ProxyKind::Socks5h}}},
      {"manual with blank hosts is direct",
       {.mode = ProxyMode::Manual,
        .ignore_hosts = ignored,
        .http = {"", 8080},
        .https = {" ", 443}},
       "https://hist.databento.com/v0",
       route::Direct{}},
      {"auto with a script is noticed, the hosts not followed",
       {.mode = ProxyMode::Auto,
        .autoconfig_url = "http://wpad.corp/p.pac",
        .ignore_hosts = ignored,
        .http = {"proxy.corp", 3128}},
       "https://hist.databento.com/v0",
       route::Automatic{}},
      {"auto without a script is discovery, noticed too",
       {.mode = ProxyMode::Auto, .autoconfig_url = " \t"},
       "http://api.example.test/",
       route::Automatic{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed write would leave the previous case's settings in place, so the test stops there
    // rather than check a route under stale settings.
    const auto written = testing_support::write_gnome_proxy(c.gnome);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(route_now(c.url), c.route);
  }
}

// A route as GNOME's resolver writes its first choice.
std::string as_gnome_writes(const Route& route) {
  if (std::holds_alternative<route::Direct>(route)) return "direct://";
  const auto* system = std::get_if<route::System>(&route);
  if (system == nullptr) return "(not a manual choice)";
  const ProxyServer& server = system->server;
  return (server.kind == ProxyKind::Socks5h ? "socks5://" : "http://") + server.host + ":" +
         std::to_string(server.port);
}

// The settings with each proxy on port 0 taken off. GNOME's resolver hands such a proxy on
// with its port of 0, where no connection can succeed; the transport takes it for off, as
// the schema's default port of 0 means, and goes where GNOME would without it.
GnomeProxy without_port_zero(GnomeProxy settings) {
  // Assigning an empty ProxyHost clears the host as well as the port, so the resolver sees that
  // kind as unset.
  for (ProxyHost* kind : {&settings.http, &settings.https, &settings.socks}) {
    if (kind->port == 0) *kind = {};
  }
  return settings;
}

// Every row runs twice: in Manual mode GNOME's resolver and the transport must both give the row's
// first choice, and in None mode both must go direct. The rows with a port of 0 check that the
// transport, given those proxies, goes where the resolver goes without them.
TEST(GnomeSystemProxy, GoesWhereGnomesOwnResolverSends) {
  const ProxyHost corp = {"proxy.corp", 3128};
  struct Ask {
    const char* url;
    const char* proxy;  // GNOME's first choice, as it writes it
  };
  struct Row {
    const char* what;
    GnomeProxy settings;
    std::vector<Ask> asks;
  };
  // Rows leave the mode unset, since the loop below supplies it; corp is the HTTP proxy in most
  // rows, so a bypassed host shows as direct beside a proxied one.
  const Row rows[] = {
      {"an ignored name covers the hosts under it; an HTTP proxy alone serves https",
       {.ignore_hosts = {"databento.com", "Example.ORG"}, .http = corp},
       {{"https://hist.databento.com/v0/timeseries.get_range", "direct://"},
        {"https://databento.com/", "direct://"},
        {"https://HIST.Databento.COM/", "direct://"},
        {"http://www.example.org/", "direct://"},
        {"https://xdatabento.com/", "http://proxy.corp:3128"},
        {"http://api.example.test/", "http://proxy.corp:3128"}}},
      {"*. wildcards, address literals and ranges",
       {.ignore_hosts = {"*.databento.com", "10.0.0.0/8", "192.168.1.7", "fd00::/8", "fe80::1",
                         "192.168/16"},
        .http = corp},
       {{"https://hist.databento.com/", "direct://"},
        {"https://databento.com/", "direct://"},
        {"http://10.1.2.3/", "direct://"},
        {"http://11.1.2.3/", "http://proxy.corp:3128"},
        {"http://192.168.1.7:8080/", "direct://"},
        {"http://192.168.1.8/", "http://proxy.corp:3128"},
        {"http://[fd12::1]/", "direct://"},
        {"http://[fc00::1]/", "http://proxy.corp:3128"},
        {"http://[FE80::1]:8080/", "direct://"},
        {"http://[fe80::2]/", "http://proxy.corp:3128"}}},
      {"an ignored entry with a port covers that port only",
       {.ignore_hosts = {"hist.databento.com:8443", "10.1.2.3:8080", "[fe80::1]:80"}, .http = corp},
       {{"https://hist.databento.com:8443/", "direct://"},
        {"https://hist.databento.com/", "http://proxy.corp:3128"},
        {"http://10.1.2.3:8080/", "direct://"},
        {"http://10.1.2.3/", "http://proxy.corp:3128"},
        {"http://[fe80::1]:80/", "direct://"},
        {"http://[fe80::1]:81/", "http://proxy.corp:3128"}}},
      {"each scheme its own proxy before the SOCKS one",
       {.http = corp, .https = {"secure.corp", 8443}, .socks = {"socks.corp", 1080}},
       {{"http://api.example.test/", "http://proxy.corp:3128"},
        {"https://hist.databento.com/", "http://secure.corp:8443"}}},
      {"a SOCKS proxy alone serves both schemes",
       {.socks = {"socks.corp", 9050}},
       {{"http://api.example.test/", "socks5://socks.corp:9050"},
        {"https://hist.databento.com/", "socks5://socks.corp:9050"}}},
      {"an HTTPS proxy alone serves no http URL",
       {.https = {"secure.corp", 8443}},
       {{"http://api.example.test/", "direct://"},
        {"https://hist.databento.com/", "http://secure.corp:8443"}}},
      {"a proxy on port 0 is off",
       {.http = {"proxy.corp", 0}, .https = {"secure.corp", 0}, .socks = {"socks.corp", 0}},
       {{"http://api.example.test/", "direct://"}, {"https://hist.databento.com/", "direct://"}}},
      {"proxies on port 0 leave the requests to the others",
       {.http = {"proxy.corp", 0}, .https = {"secure.corp", 0}, .socks = {"socks.corp", 1080}},
       {{"http://api.example.test/", "socks5://socks.corp:1080"},
        {"https://hist.databento.com/", "socks5://socks.corp:1080"}}},
      {"an HTTPS proxy on port 0 leaves https to the HTTP proxy",
       {.http = corp, .https = {"secure.corp", 0}},
       {{"https://hist.databento.com/", "http://proxy.corp:3128"}}},
  };
  for (const ProxyMode mode : {ProxyMode::Manual, ProxyMode::None}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + ", mode " + std::string(mode_name(mode)));
      GnomeProxy settings = row.settings;
      settings.mode = mode;
      // GNOME's resolver is asked under the settings with the port-0 proxies removed, so its
      // answers are the ones the transport must reach by treating those proxies as off.
      ASSERT_TRUE(testing_support::write_gnome_proxy(without_port_zero(settings)));
      std::vector<std::string> gnome;
      for (const Ask& ask : row.asks) {
        const auto proxies = testing_support::gnome_resolver_proxies(ask.url);
        ASSERT_TRUE(proxies) << proxies.error();
        // An empty list from the resolver is kept as an empty string, which equals no expected
        // value, so it fails below instead of being read past the end.
        gnome.push_back(proxies->empty() ? "" : proxies->front());
      }
      // The transport is then asked under the settings as given, port-0 proxies included, so the
      // comparison shows that it drops them itself.
      ASSERT_TRUE(testing_support::write_gnome_proxy(settings));
      for (std::size_t i = 0; i < row.asks.size(); ++i) {
        const Ask& ask = row.asks[i];
        // In None mode every ask expects direct, whatever proxy the row names.
        const std::string expected = mode == ProxyMode::None ? "direct://" : ask.proxy;
        EXPECT_EQ(gnome[i], expected) << "GNOME's resolver, " << ask.url;
        EXPECT_EQ(as_gnome_writes(route_now(ask.url)), expected) << ask.url;
      }
    }
  }
}

}  // namespace
}  // namespace feed::proxy
