// The proxy the user configured in the system network settings.
//
// The transport follows it when no proxy variable is set and the host is not a loopback
// one. Only the manual HTTP, HTTPS and SOCKS proxies, the exception list and the
// simple-host-names flag are followed; an automatic configuration (a configuration script
// or automatic discovery) is only noticed, so that a failed request can tell the user to
// set HTTPS_PROXY instead.
//
// The settings arrive as the system's proxy dictionary turned into plain data (MacSettings);
// on Linux, GNOME's proxy settings are turned into the same keys (system_settings_gnome.cpp),
// so one set of rules serves both. Everything here except SystemProxy::current is pure and
// testable anywhere. Nothing here reports an error: missing keys, values of unexpected
// types, unusable ports and malformed patterns are ignored, which can only lead to a
// direct connection or a default port.
//
// Thread safety: all functions may be called from any thread; current() reads the system
// settings anew on every call and shares nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "feed/proxy/proxy_server.h"

namespace feed::proxy {

// One value of the system proxy dictionary, as kept: a Number (read as a signed 64-bit
// integer), a Text, or a TextList (the string elements of an array).
using MacValue = std::variant<std::int64_t, std::string, std::vector<std::string>>;

// The dictionary: key to value. Keys and values of other types are left out when read.
using MacSettings = std::map<std::string, MacValue, std::less<>>;

struct SystemProxy {
  std::vector<std::string> exceptions = {};  // exception patterns, as configured
  std::optional<ProxyServer> http = {};      // for http URLs
  std::optional<ProxyServer> https = {};     // an HTTP-protocol proxy for https URLs
  std::optional<ProxyServer> socks = {};     // for both, when the scheme's own entry is absent
  bool exclude_simple_hostnames = false;
  bool automatic = false;  // a configuration script or automatic discovery is on

  // The system's settings now; the empty value (every request direct) where the platform
  // has no system proxy settings or they cannot be read.
  static SystemProxy current();

  // The proxy for a URL: the https entry for https URLs, else the http entry; the SOCKS
  // entry when that one is absent. An https URL never falls back to the http entry.
  std::optional<ProxyServer> entry_for(bool is_https) const;

  // Whether `host` is exempt from the proxy: a simple host name (no dot, not an address
  // literal) when exclude_simple_hostnames is set, or a host that an exception pattern
  // matches (see exception_pattern.h).
  bool bypasses(std::string_view host) const;

  friend bool operator==(const SystemProxy&, const SystemProxy&) = default;
};

// The settings that matter from the dictionary: for the prefixes "HTTP" (default port
// 80), "HTTPS" (443, HTTP protocol) and "SOCKS" (1080, SOCKS5), an entry exists when
// <prefix>Enable is the Number 1 and <prefix>Proxy a Text not blank (its trimmed text is
// the host); <prefix>Port is used when it is a Number from 1 to 65535. "ExceptionsList"
// (a TextList), "ExcludeSimpleHostnames" (Number 1); automatic when
// "ProxyAutoConfigEnable" is 1 with a non-blank "ProxyAutoConfigURLString", or
// "ProxyAutoDiscoveryEnable" is 1.
SystemProxy from_mac(const MacSettings& settings);

// The system's proxy dictionary as plain data; empty where the platform has none or it
// cannot be read. Implemented per platform: system_settings_gnome.cpp (GNOME's settings,
// on Linux), system_settings_mac.cpp (on macOS).
MacSettings read_system_settings();

}  // namespace feed::proxy
