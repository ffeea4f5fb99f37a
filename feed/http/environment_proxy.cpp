/*
 * Finds the proxy named by environment variables through a caller-given lookup. The first of six
 * variables, in a fixed order, whose value parses as a proxy address wins. It is paired with
 * NO_PROXY, else no_proxy, else an empty list.
 */
#include "feed/http/environment_proxy.h"

#include <array>
#include <cstdlib>
#include <initializer_list>

#include "feed/http/route.h"

namespace feed::http {

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives nothing; a variable set to an empty string gives an empty string.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool parses_as_proxy(std::string_view address) {
  // With assume_http an address without a scheme is read as http, so "host:3128" is accepted.
  const std::optional<UrlParts> parts = url_parts(address, /*assume_http=*/true);
  if (!parts) return false;
  for (std::string_view known : {"http", "https", "socks4", "socks4a", "socks5", "socks5h"}) {
    if (parts->scheme == known) return true;
  }
  return false;
}

std::optional<EnvironmentProxy> read_environment_proxy(const EnvironmentLookup& lookup) {
  static constexpr std::array<const char*, 6> kProxyVariables = {
      "ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  for (const char* name : kProxyVariables) {
    auto value = lookup(name);
    if (!value || !parses_as_proxy(*value)) continue;
    // The exemption list is looked up only once a usable proxy is found; a set but unparsable
    // proxy variable is passed over.
    auto no_proxy = lookup("NO_PROXY");
    if (!no_proxy) no_proxy = lookup("no_proxy");
    return EnvironmentProxy{std::move(*value), no_proxy.value_or("")};
  }
  return std::nullopt;
}

}  // namespace feed::http
