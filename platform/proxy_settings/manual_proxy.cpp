#include "platform/proxy_settings/manual_proxy.h"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/unicode/text.h"

namespace platform::proxy_settings {
namespace {

struct ObjectUnref {
  void operator()(GProxyResolver* resolver) const { g_object_unref(resolver); }
};
struct StrvFree {
  void operator()(gchar** texts) const { g_strfreev(texts); }
};

// The kind's proxy when it is set.
std::optional<ChosenProxy> set_proxy(const ProxyHost& kind, ProxyProtocol protocol) {
  const std::string_view host = unicode::trim_white_space(kind.host);
  if (host.empty() || kind.port < 1 || kind.port > 65535) return std::nullopt;
  return ChosenProxy{protocol, std::string(host), static_cast<std::uint16_t>(kind.port)};
}

// The text the resolver is given for a proxy and answers with. It is only compared with
// the answer, never connected to, so any text that tells the proxies apart would serve.
std::string uri_of(const ChosenProxy& proxy) {
  std::string out = proxy.protocol == ProxyProtocol::Socks ? "socks5://" : "http://";
  out += proxy.host.find(':') == std::string::npos ? proxy.host : "[" + proxy.host + "]";
  return out + ":" + std::to_string(proxy.port);
}

}  // namespace

std::optional<ChosenProxy> manual_proxy_for(const GnomeProxy& settings, std::string_view url) {
  const auto http = set_proxy(settings.http, ProxyProtocol::Http);
  const auto https = set_proxy(settings.https, ProxyProtocol::Http);
  const auto socks = set_proxy(settings.socks, ProxyProtocol::Socks);

  // As GNOME's resolver builds it: the SOCKS proxy for every scheme, the HTTP proxy for
  // http, the HTTPS proxy (else the HTTP one) for https, and the hosts to ignore.
  std::vector<const gchar*> ignored;
  for (const auto& host : settings.ignore_hosts) ignored.push_back(host.c_str());
  ignored.push_back(nullptr);
  const std::string socks_uri = socks ? uri_of(*socks) : "";
  const std::unique_ptr<GProxyResolver, ObjectUnref> resolver(g_simple_proxy_resolver_new(
      socks ? socks_uri.c_str() : nullptr, const_cast<gchar**>(ignored.data())));
  auto* simple = G_SIMPLE_PROXY_RESOLVER(resolver.get());
  const std::array<std::pair<const char*, const std::optional<ChosenProxy>*>, 2> schemes{{
      {"http", &http},
      {"https", https ? &https : &http},
  }};
  for (const auto& [scheme, proxy] : schemes) {
    if (*proxy) g_simple_proxy_resolver_set_uri_proxy(simple, scheme, uri_of(**proxy).c_str());
  }

  const std::unique_ptr<gchar*, StrvFree> answer(
      g_proxy_resolver_lookup(resolver.get(), std::string(url).c_str(), nullptr, nullptr));
  if (!answer || answer.get()[0] == nullptr) return std::nullopt;
  for (const auto* proxy : {&https, &http, &socks}) {
    if (*proxy && uri_of(**proxy) == answer.get()[0]) return *proxy;
  }
  return std::nullopt;  // "direct://"
}

}  // namespace platform::proxy_settings
