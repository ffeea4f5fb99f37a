// Linux: GNOME's proxy settings (platform/proxy_settings), turned into the keys of the
// system proxy dictionary, so that from_mac applies the same rules to them as to macOS's:
//   - mode "none", or no schema installed: no keys, every request direct;
//   - mode "manual": for each of http, https and socks with a host, <P>Enable 1, <P>Proxy
//     the host and <P>Port the port (P being HTTP, HTTPS or SOCKS), so a port of 0 takes
//     the default port;
//   - mode "auto": ProxyAutoConfigEnable 1 with the script's address as
//     ProxyAutoConfigURLString, or ProxyAutoDiscoveryEnable 1 where there is no address
//     (GNOME then discovers the proxy); either is only noticed, never followed;
//   - with "manual" or "auto", "ignore-hosts" as the ExceptionsList.
// GNOME has no key for simple host names: ExcludeSimpleHostnames is never set.
#if !defined(__APPLE__)

#include "feed/proxy/host.h"
#include "feed/proxy/system_proxy.h"
#include "platform/proxy_settings/gnome_proxy.h"

namespace feed::proxy {
namespace {

using platform::proxy_settings::GnomeProxy;
using platform::proxy_settings::ProxyHost;
using platform::proxy_settings::ProxyMode;

void add_entry(MacSettings& settings, const std::string& prefix, const ProxyHost& server) {
  if (server.host.empty()) return;
  settings.insert_or_assign(prefix + "Enable", std::int64_t{1});
  settings.insert_or_assign(prefix + "Proxy", server.host);
  settings.insert_or_assign(prefix + "Port", std::int64_t{server.port});
}

MacSettings mac_settings_of(const GnomeProxy& gnome) {
  MacSettings out;
  if (gnome.mode == ProxyMode::None) return out;
  out.insert_or_assign("ExceptionsList", gnome.ignore_hosts);
  if (gnome.mode == ProxyMode::Auto) {
    if (trimmed(gnome.autoconfig_url).empty()) {
      out.insert_or_assign("ProxyAutoDiscoveryEnable", std::int64_t{1});
    } else {
      out.insert_or_assign("ProxyAutoConfigEnable", std::int64_t{1});
      out.insert_or_assign("ProxyAutoConfigURLString", gnome.autoconfig_url);
    }
    return out;
  }
  add_entry(out, "HTTP", gnome.http);
  add_entry(out, "HTTPS", gnome.https);
  add_entry(out, "SOCKS", gnome.socks);
  return out;
}

}  // namespace

MacSettings read_system_settings() {
  const auto gnome = platform::proxy_settings::read_gnome_proxy();
  if (!gnome) return {};
  return mac_settings_of(*gnome);
}

}  // namespace feed::proxy

#endif
