#include "feed/http/environment_proxy.h"

#include <curl/curl.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "feed/proxy/host.h"

namespace feed::http {

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool parses_as_proxy(std::string_view address) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return false;
  const std::string terminated(address);
  if (curl_url_set(url.get(), CURLUPART_URL, terminated.c_str(),
                   CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return false;
  }
  char* scheme = nullptr;
  char* host = nullptr;
  const bool parts_read = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                          curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  bool usable = false;
  if (parts_read && host[0] != '\0') {
    const std::string lowered = proxy::ascii_lowered(scheme);
    for (std::string_view known : {"http", "https", "socks4", "socks4a", "socks5", "socks5h"}) {
      if (lowered == known) usable = true;
    }
  }
  curl_free(scheme);
  curl_free(host);
  return usable;
}

std::optional<EnvironmentProxy> read_environment_proxy(const EnvironmentLookup& lookup) {
  static constexpr std::array<const char*, 6> kProxyVariables = {
      "ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  for (const char* name : kProxyVariables) {
    auto value = lookup(name);
    if (!value || !parses_as_proxy(*value)) continue;
    auto no_proxy = lookup("NO_PROXY");
    if (!no_proxy) no_proxy = lookup("no_proxy");
    return EnvironmentProxy{std::move(*value), no_proxy.value_or("")};
  }
  return std::nullopt;
}

}  // namespace feed::http
