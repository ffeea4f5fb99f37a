/*
 * Exercises from_mac, which turns a macOS proxy dictionary of numbers, strings and string lists
 * into a SystemProxy, and two queries on the result: entry_for, which picks the server for an http
 * or https request, and bypasses, which decides from the simple-hostname flag and the exception
 * patterns whether a host goes direct. Each test builds its settings inline, so the cases pin down
 * the accepted value types, the default ports and the pattern grammar.
 */
#include "feed/proxy/system_proxy.h"

#include <gtest/gtest.h>

namespace feed::proxy {
namespace {

using Strings = std::vector<std::string>;

TEST(FromMac, ReadsAnEntryWithTrimmedHostAndDefaultPort) {
  const SystemProxy proxy = from_mac({{"HTTPSEnable", 1}, {"HTTPSProxy", "  proxy.corp \t"}});
  ASSERT_TRUE(proxy.https);
  EXPECT_EQ(*proxy.https, (ProxyServer{"proxy.corp", 443, ProxyKind::Http}));
  EXPECT_FALSE(proxy.http);
  EXPECT_FALSE(proxy.socks);
}

TEST(FromMac, UnusablePortsFallBackToTheDefault) {
  // Zero, a value above 65535, a negative number and a port given as text are each rejected,
  // leaving the HTTPS default of 443; the check after the loop shows that 65535 itself is kept.
  for (const MacValue& port : {MacValue(0), MacValue(70000), MacValue(-1), MacValue("8080")}) {
    const SystemProxy proxy =
        from_mac({{"HTTPSEnable", 1}, {"HTTPSProxy", "p"}, {"HTTPSPort", port}});
    ASSERT_TRUE(proxy.https);
    EXPECT_EQ(proxy.https->port, 443);
  }
  const SystemProxy proxy = from_mac({{"HTTPEnable", 1}, {"HTTPProxy", "p"}, {"HTTPPort", 65535}});
  EXPECT_EQ(proxy.http->port, 65535);
}

// An entry counts only when its Enable value is the number 1: 0, 2 and the string "1" all leave it
// off, as does a host that is blank after trimming or given as a list.
TEST(FromMac, NeedsEnableOneAndANonBlankHost) {
  EXPECT_FALSE(from_mac({{"HTTPSEnable", 0}, {"HTTPSProxy", "p"}}).https);
  EXPECT_FALSE(from_mac({{"HTTPSEnable", 2}, {"HTTPSProxy", "p"}}).https);
  EXPECT_FALSE(from_mac({{"HTTPSEnable", "1"}, {"HTTPSProxy", "p"}}).https);
  EXPECT_FALSE(from_mac({{"HTTPSEnable", 1}, {"HTTPSProxy", "  "}}).https);
  EXPECT_FALSE(from_mac({{"HTTPSEnable", 1}, {"HTTPSProxy", Strings{"p"}}}).https);
}

// A configuration script sets automatic only when its address is not blank; discovery sets it
// alone. Each flag needs the number 1, an ExceptionsList given as one string instead of a list is
// dropped, and an empty dictionary gives a default SystemProxy.
TEST(FromMac, FlagsAndExceptions) {
  EXPECT_FALSE(
      from_mac({{"ProxyAutoConfigEnable", 1}, {"ProxyAutoConfigURLString", " "}}).automatic);
  EXPECT_TRUE(from_mac({{"ProxyAutoConfigEnable", 1}, {"ProxyAutoConfigURLString", "http://w/p"}})
                  .automatic);
  EXPECT_TRUE(from_mac({{"ProxyAutoDiscoveryEnable", 1}}).automatic);
  EXPECT_FALSE(from_mac({{"ProxyAutoDiscoveryEnable", 2}}).automatic);
  EXPECT_FALSE(
      from_mac({{"ProxyAutoConfigEnable", 2}, {"ProxyAutoConfigURLString", "http://w"}}).automatic);
  EXPECT_TRUE(from_mac({{"ExcludeSimpleHostnames", 1}}).exclude_simple_hostnames);
  EXPECT_FALSE(from_mac({{"ExcludeSimpleHostnames", 2}}).exclude_simple_hostnames);
  EXPECT_EQ(from_mac({{"ExceptionsList", Strings{"*.local", "10/8"}}}).exceptions,
            (Strings{"*.local", "10/8"}));
  EXPECT_TRUE(from_mac({{"ExceptionsList", "*.local"}}).exceptions.empty());
  EXPECT_EQ(from_mac({}), SystemProxy{});
}

// An https request never falls back to the HTTP entry, nor http to the HTTPS one, but a SOCKS
// entry (default port 1080, spoken to as Socks5h) serves either scheme. With HTTPS and SOCKS both
// set, https takes its own entry and http falls through to SOCKS.
TEST(EntryFor, SchemesNeverCrossButSocksServesBoth) {
  const SystemProxy http_only = from_mac({{"HTTPEnable", 1}, {"HTTPProxy", "h"}});
  EXPECT_FALSE(http_only.entry_for(true));
  EXPECT_EQ(http_only.entry_for(false)->host, "h");

  const SystemProxy https_only = from_mac({{"HTTPSEnable", 1}, {"HTTPSProxy", "s"}});
  EXPECT_FALSE(https_only.entry_for(false));

  const SystemProxy socks_only = from_mac({{"SOCKSEnable", 1}, {"SOCKSProxy", "k"}});
  for (bool is_https : {true, false}) {
    ASSERT_TRUE(socks_only.entry_for(is_https));
    EXPECT_EQ(*socks_only.entry_for(is_https), (ProxyServer{"k", 1080, ProxyKind::Socks5h}));
  }

  const SystemProxy both =
      from_mac({{"HTTPSEnable", 1}, {"HTTPSProxy", "s"}, {"SOCKSEnable", 1}, {"SOCKSProxy", "k"}});
  EXPECT_EQ(both.entry_for(true)->host, "s");
  EXPECT_EQ(both.entry_for(false)->host, "k");
}

TEST(Bypasses, SimpleHostNames) {
  SystemProxy proxy;
  proxy.exclude_simple_hostnames = true;
  EXPECT_TRUE(proxy.bypasses("intranet"));
  EXPECT_TRUE(proxy.bypasses("INTRANET"));
  EXPECT_FALSE(proxy.bypasses("intranet.corp"));
  EXPECT_FALSE(proxy.bypasses("[::1]"));  // an address literal, not a host name
  proxy.exclude_simple_hostnames = false;
  EXPECT_FALSE(proxy.bypasses("intranet"));
}

TEST(Bypasses, ExceptionPatterns) {
  struct Case {
    const char* pattern;
    const char* host;
    bool exempt;
  };
  // The cases cover a leading "*." that needs a label before the suffix, a leading "." that also
  // takes the bare domain, shortened IPv4 networks such as 192.168/16 that match address literals
  // only, and "*" wildcards anywhere. A prefix above 32 or more than four parts is no network, so
  // that pattern matches only equal text; patterns are trimmed and compared without case.
  const Case cases[] = {
      {"*.example.com", "api.example.com", true},
      {"*.example.com", "example.com", false},
      {".example.com", "example.com", true},
      {".example.com", "a.b.example.com", true},
      {".example.com", "badexample.com", false},
      {"192.168/16", "192.168.4.20", true},
      {"192.168/16", "192.169.0.1", false},
      {"192.168/16", "192.168.example", false},
      {"+10.+0/+8", "10.9.9.9", true},
      {"10.0.0.0/33", "10.0.0.0/33", true},  // not a network: compared as text
      {"10.0.0.0/33", "10.0.0.1", false},
      {"0/0", "203.0.113.9", true},
      {"0/0", "example.com", false},
      {"1.2.3.4.5/8", "1.2.3.4", false},
      {"  API.Example.COM ", "api.example.com", true},
      {"api.example.com", "x.api.example.com", false},
      {"*", "anything", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "acb", false},
      {"ab*ba", "aba", false},  // head and tail may not overlap
      {"*mid*", "xmidy", true},
      {"   ", "", false},
  };
  // Each case gets a fresh SystemProxy holding only its one pattern, so the result comes from that
  // pattern alone.
  for (const Case& c : cases) {
    SystemProxy proxy;
    proxy.exceptions = {c.pattern};
    EXPECT_EQ(proxy.bypasses(c.host), c.exempt) << c.pattern << " vs " << c.host;
  }
}

// The bracketed, upper-case host still bypasses, so its brackets and case do not stop a match
// against these patterns; a host that none of them names is not exempt, so the empty first pattern
// matches nothing.
TEST(Bypasses, HostIsNormalizedAndPatternsTriedInOrder) {
  SystemProxy proxy;
  proxy.exceptions = {"", "other.test", "[fe80::1]", "fe80::1"};
  EXPECT_TRUE(proxy.bypasses("[FE80::1]"));
  EXPECT_FALSE(proxy.bypasses("api.example.test"));
}

}  // namespace
}  // namespace feed::proxy
