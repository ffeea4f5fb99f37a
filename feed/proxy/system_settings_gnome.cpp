// Linux: GNOME's proxy settings (platform/proxy_settings), applied as GNOME applies them:
//   - mode "none", or no schema installed: every request direct;
//   - mode "manual": the proxy that GNOME's own rules choose for the URL
//     (platform/proxy_settings/manual_proxy.h), the HTTP and HTTPS proxies spoken to in
//     HTTP, the SOCKS one in SOCKS5 with names resolved by the proxy;
//   - mode "auto" (a configuration script at "autoconfig-url", or automatic discovery when
//     there is no address): only noticed, never run; every request direct, as automatic.
#if !defined(__APPLE__)

#include "feed/proxy/system_proxy.h"
#include "platform/proxy_settings/gnome_proxy.h"
#include "platform/proxy_settings/manual_proxy.h"

namespace feed::proxy {

SystemChoice system_choice(const ProxyRequest& request) {
  namespace settings = platform::proxy_settings;
  const auto gnome = settings::read_gnome_proxy();
  if (!gnome || gnome->mode == settings::ProxyMode::None) return {};
  if (gnome->mode == settings::ProxyMode::Auto) return {.automatic = true};
  auto chosen = settings::manual_proxy_for(*gnome, request.url);
  if (!chosen) return {};
  const ProxyKind kind =
      chosen->protocol == settings::ProxyProtocol::Socks ? ProxyKind::Socks5h : ProxyKind::Http;
  return {.server = ProxyServer{std::move(chosen->host), chosen->port, kind}};
}

}  // namespace feed::proxy

#endif
