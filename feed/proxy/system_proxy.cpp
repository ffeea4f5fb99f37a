/*
 * Reads the macOS proxy dictionary into a SystemProxy and routes requests with it. Lookups go
 * through value_of, which yields null both for a missing key and for a value of another type, so
 * from_mac cannot fail. choice_for picks the entry for the scheme before checking exemptions, so
 * with no entry a request goes direct and reports automatic even for an exempt host.
 */
#include "feed/proxy/system_proxy.h"

#include "feed/proxy/exception_pattern.h"
#include "feed/proxy/host.h"

namespace feed::proxy {
namespace {

template <class T>
const T* value_of(const MacSettings& settings, std::string_view key) {
  const auto it = settings.find(key);
  if (it == settings.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

bool is_one(const MacSettings& settings, std::string_view key) {
  const auto* number = value_of<std::int64_t>(settings, key);
  // Only the Number 1 turns a flag on; 0, other numbers and a Text "1" all leave it off.
  return number != nullptr && *number == 1;
}

// The trimmed text under `key` when it is a Text that is not blank.
std::optional<std::string> filled_text(const MacSettings& settings, std::string_view key) {
  const auto* text = value_of<std::string>(settings, key);
  if (text == nullptr) return std::nullopt;
  const std::string_view kept = trimmed(*text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

std::optional<ProxyServer> entry(const MacSettings& settings, const std::string& prefix,
                                 std::uint16_t default_port, ProxyKind kind) {
  if (!is_one(settings, prefix + "Enable")) return std::nullopt;
  auto host = filled_text(settings, prefix + "Proxy");
  if (!host) return std::nullopt;
  std::uint16_t port = default_port;
  if (const auto* number = value_of<std::int64_t>(settings, prefix + "Port")) {
    // A port of 0, 70000 or one that is not a Number keeps the default, so an HTTPS entry then
    // uses 443.
    if (*number >= 1 && *number <= 65535) port = static_cast<std::uint16_t>(*number);
  }
  return ProxyServer{std::move(*host), port, kind};
}

}  // namespace

SystemProxy from_mac(const MacSettings& settings) {
  SystemProxy out;
  if (const auto* list = value_of<std::vector<std::string>>(settings, "ExceptionsList")) {
    out.exceptions = *list;
  }
  out.automatic = (is_one(settings, "ProxyAutoConfigEnable") &&
                   filled_text(settings, "ProxyAutoConfigURLString").has_value()) ||
                  is_one(settings, "ProxyAutoDiscoveryEnable");
  out.http = entry(settings, "HTTP", 80, ProxyKind::Http);
  out.https = entry(settings, "HTTPS", 443, ProxyKind::Http);
  out.socks = entry(settings, "SOCKS", 1080, ProxyKind::Socks5h);
  out.exclude_simple_hostnames = is_one(settings, "ExcludeSimpleHostnames");
  return out;
}

std::optional<ProxyServer> SystemProxy::entry_for(bool is_https) const {
  const auto& own = is_https ? https : http;
  if (own) return own;
  return socks;
}

bool SystemProxy::bypasses(std::string_view raw_host) const {
  const std::string host = normalized_host(raw_host);
  // "localhost" has no dot and counts as simple, while "::1" has none either but is an address
  // literal and is not bypassed this way.
  if (exclude_simple_hostnames && host.find('.') == std::string::npos && !ipv4_literal(host) &&
      !ipv6_literal(host)) {
    return true;
  }
  for (const auto& pattern : exceptions) {
    if (exception_matches(pattern, host)) return true;
  }
  return false;
}

SystemChoice SystemProxy::choice_for(const ProxyRequest& request) const {
  auto entry = entry_for(request.is_https);
  // No entry means direct, with automatic passed on so a failed request can point the user to a
  // proxy variable.
  if (!entry) return {.automatic = automatic};
  // An exempt host goes direct with automatic left false.
  if (bypasses(request.host)) return {};
  return {.server = std::move(entry)};
}

}  // namespace feed::proxy
