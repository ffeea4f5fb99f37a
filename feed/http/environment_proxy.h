// The proxy named by the process environment.
//
// Read once when a transport is created; later changes of the variables do not affect
// it. The variables are ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY and
// http_proxy, in this order: the first that is set and parses as a proxy address wins, a
// set but unparsable one is skipped. NO_PROXY (else no_proxy) lists the hosts that the
// environment proxy's requests reach directly, matched by the HTTP client's rules
// (comma-separated names, each also covering its subdomains; "*" for all).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace feed::http {

struct EnvironmentProxy {
  std::string address;   // the variable's value, e.g. "http://proxy.corp:3128"
  std::string no_proxy;  // empty when neither NO_PROXY nor no_proxy is set

  friend bool operator==(const EnvironmentProxy&, const EnvironmentProxy&) = default;
};

// Looks up one environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment (getenv).
std::optional<std::string> process_environment(const char* name);

// The environment proxy, or nothing when no variable names a usable one.
std::optional<EnvironmentProxy> read_environment_proxy(const EnvironmentLookup& lookup);

// Whether the HTTP client reads `address` as a proxy: an optional scheme of http, https,
// socks4, socks4a, socks5 or socks5h (http when absent), optional credentials, a host and
// an optional port.
bool parses_as_proxy(std::string_view address);

}  // namespace feed::http
