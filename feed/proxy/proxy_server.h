// One proxy server: where it is and which protocol it speaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace feed::proxy {

// The protocol spoken to a proxy.
enum class ProxyKind : std::uint8_t {
  Http,     // HTTP proxy ("http"): CONNECT for https URLs, forwarding for http ones
  Socks5h,  // SOCKS5 with host names resolved by the proxy ("socks5h")
};

// The URI scheme of a kind: "http" or "socks5h".
std::string_view scheme(ProxyKind kind);

struct ProxyServer {
  std::string host;  // as configured: white space trimmed, letter case kept
  std::uint16_t port = 0;
  ProxyKind kind = ProxyKind::Http;

  // The host and port as "host:port", the host in "[" and "]" when it contains a colon
  // (an IPv6 literal); the form failure texts name the server by.
  std::string authority() const;

  // scheme "://" authority, e.g. "socks5h://[fe80::1]:1080". It is both the address
  // handed to the HTTP client and the transport's agent key for the server's route.
  std::string uri() const;

  friend bool operator==(const ProxyServer&, const ProxyServer&) = default;
};

}  // namespace feed::proxy
