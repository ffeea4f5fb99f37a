// The proxy the user configured in the system network settings.
//
// The transport follows it when no proxy variable is set and the host is not a loopback
// one, asking for each request where the settings send it (system_choice). Only manual
// proxies and the hosts exempt from them are followed; an automatic configuration (a
// configuration script or automatic discovery) is only noticed, so that a failed request
// can tell the user to set HTTPS_PROXY instead.
//
// Each platform applies its own settings by its own rules. On macOS the system's proxy
// dictionary, turned into plain data (MacSettings), is read by from_mac, and SystemProxy
// applies its rules: the manual HTTP, HTTPS and SOCKS proxies, the exception list and the
// simple-host-names flag. On Linux the settings are GNOME's, applied as GNOME's own
// resolver applies them (system_settings_gnome.cpp). Everything here except
// system_choice is pure and testable anywhere. Nothing here reports an error: missing
// keys, values of unexpected types, unusable ports and malformed patterns are ignored,
// which can only lead to a direct connection or a default port.
//
// Thread safety: all functions may be called from any thread; system_choice reads the
// system settings anew on every call and shares nothing.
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

// One request, as the system settings are asked about it.
struct ProxyRequest {
  std::string_view url;   // the whole URL, as sent
  bool is_https = false;  // its scheme is "https"
  std::string_view host;  // its host, as the HTTP client reads the URL
};

// Where the system settings send a request.
struct SystemChoice {
  std::optional<ProxyServer> server = {};  // through this proxy; none: direct
  bool automatic = false;  // direct because an automatic configuration is on, which is not read

  friend bool operator==(const SystemChoice&, const SystemChoice&) = default;
};

// The macOS settings that matter.
struct SystemProxy {
  std::vector<std::string> exceptions = {};  // exception patterns, as configured
  std::optional<ProxyServer> http = {};      // for http URLs
  std::optional<ProxyServer> https = {};     // an HTTP-protocol proxy for https URLs
  std::optional<ProxyServer> socks = {};     // for both, when the scheme's own entry is absent
  bool exclude_simple_hostnames = false;
  bool automatic = false;  // a configuration script or automatic discovery is on

  // The proxy for a URL: the https entry for https URLs, else the http entry; the SOCKS
  // entry when that one is absent. An https URL never falls back to the http entry.
  std::optional<ProxyServer> entry_for(bool is_https) const;

  // Whether `host` is exempt from the proxy: a simple host name (no dot, not an address
  // literal) when exclude_simple_hostnames is set, or a host that an exception pattern
  // matches (see exception_pattern.h).
  bool bypasses(std::string_view host) const;

  // Where these settings send `request`: through the entry for its scheme unless its host
  // is exempt; with no entry, direct, noting `automatic`.
  SystemChoice choice_for(const ProxyRequest& request) const;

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

// Where the system settings now send `request`; direct where the platform has no system
// proxy settings or they cannot be read. Implemented per platform: system_settings_mac.cpp
// (macOS: from_mac of the system's dictionary, then choice_for), system_settings_gnome.cpp
// (Linux: GNOME's settings).
SystemChoice system_choice(const ProxyRequest& request);

}  // namespace feed::proxy
