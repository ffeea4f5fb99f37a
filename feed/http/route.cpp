#include "feed/http/route.h"

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <memory>

#include "feed/proxy/host.h"

namespace feed::http {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK) return std::nullopt;
  std::unique_ptr<char, CurlTextDeleter> owned(raw);
  return std::string(raw);
}

}  // namespace

std::optional<UrlParts> url_parts(std::string_view url, bool assume_http) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string terminated(url);
  const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | (assume_http ? CURLU_DEFAULT_SCHEME : 0);
  if (curl_url_set(handle.get(), CURLUPART_URL, terminated.c_str(), flags) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  auto host = part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  return UrlParts{proxy::ascii_lowered(*scheme), std::move(*host)};
}

bool is_loopback_host(std::string_view raw_host) {
  const std::string host = proxy::normalized_host(raw_host);
  if (host == "localhost") return true;
  if (host.size() > 9 && host.ends_with(".localhost")) return true;
  if (const auto v4 = proxy::ipv4_literal(host)) return (*v4)[0] == 127;
  constexpr std::array<std::uint8_t, 16> kIpv6Loopback{0, 0, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 1};
  return proxy::ipv6_literal(host) == kIpv6Loopback;
}

Route route_for(std::string_view url, bool has_environment_proxy,
                const SystemSettings& system_settings) {
  const auto parts = url_parts(url);
  if (!parts) return route::Direct{};
  if (is_loopback_host(parts->host)) return route::Loopback{};
  if (has_environment_proxy) return route::Environment{};
  auto choice = system_settings({url, parts->scheme == "https", parts->host});
  if (choice.server) return route::System{std::move(*choice.server)};
  if (choice.automatic) return route::Automatic{};
  return route::Direct{};
}

std::string routed_failure(const Route& route, std::string client_text) {
  if (const auto* system = std::get_if<route::System>(&route)) {
    return client_text + ", through the system proxy at " + system->server.authority();
  }
  if (std::holds_alternative<route::Automatic>(route)) {
    return client_text +
           "; the system uses an automatic proxy configuration, which Quandrel does not read, "
           "so set HTTPS_PROXY to the proxy's address";
  }
  return client_text;
}

}  // namespace feed::http
