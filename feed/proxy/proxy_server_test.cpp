/*
 * Tests host normalization, the strictness of the address-literal parsers and the bracketing of
 * proxy addresses, each case against an exact expected result.
 */
#include "feed/proxy/proxy_server.h"

#include <gtest/gtest.h>

#include "feed/proxy/host.h"

namespace feed::proxy {
namespace {

TEST(NormalizedHost, StripsBracketsAndLowersAsciiOnly) {
  EXPECT_EQ(normalized_host("[FE80::AB]"), "fe80::ab");
  // Every layer of brackets goes, not just one pair.
  EXPECT_EQ(normalized_host("[[::1]]"), "::1");
  EXPECT_EQ(normalized_host("Api.Example.TEST"), "api.example.test");
  EXPECT_EQ(normalized_host("M\xC3\x9C"
                            "NCHEN.de"),
            "m\xC3\x9C"
            "nchen.de");  // Ü kept
}

TEST(AddressLiterals, OnlyStrictForms) {
  EXPECT_EQ(ipv4_literal("127.0.0.1"), (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  // Each text is rejected: a short form, leading zeros, a leading blank, a fifth part, a byte
  // above 255 and a name.
  for (const char* text : {"127.1", "127.0.0.01", " 1.2.3.4", "1.2.3.4.5", "256.0.0.1", "a.b"}) {
    EXPECT_FALSE(ipv4_literal(text)) << text;
  }
  EXPECT_TRUE(ipv6_literal("::1"));
  EXPECT_TRUE(ipv6_literal("::ffff:10.0.0.1"));
  // ipv6_literal takes no brackets; SystemProxy::bypasses strips them through normalized_host
  // before testing.
  EXPECT_FALSE(ipv6_literal("[::1]"));
  EXPECT_FALSE(ipv6_literal("localhost"));
}

TEST(ProxyServerUri, BracketsHostsWithAColon) {
  EXPECT_EQ((ProxyServer{"proxy.corp", 3128, ProxyKind::Http}).uri(), "http://proxy.corp:3128");
  EXPECT_EQ((ProxyServer{"fe80::1", 1080, ProxyKind::Socks5h}).uri(), "socks5h://[fe80::1]:1080");
  EXPECT_EQ((ProxyServer{"fe80::1", 8080, ProxyKind::Http}).authority(), "[fe80::1]:8080");
}

}  // namespace
}  // namespace feed::proxy
