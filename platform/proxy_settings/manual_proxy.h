// Which of GNOME's manual proxies a request goes through, by GLib's own rules.
//
// GNOME's resolver (glib-networking's, which every GNOME application asks) turns the
// manual settings into a GSimpleProxyResolver and asks it for each URL. Here the same
// resolver of GIO is built from the same settings and asked the same way, so its rules
// hold as they stand:
//   - "ignore-hosts": a name covers itself and every host under it ("databento.com" and
//     "*.databento.com" both cover hist.databento.com), in any letter case; an IPv4 or
//     IPv6 literal or range ("10.0.0.0/8", "fd00::/8") covers the addresses in it; an
//     entry with a port ("host:8443", "[fe80::1]:80") covers only URLs that name that
//     port. Entries of other forms, such as "192.168/16" or "a*b.test", cover no host;
//   - an http URL takes the HTTP proxy; an https URL the HTTPS proxy, else the HTTP one;
//     either, when its own is absent, the SOCKS proxy; with none of them, no proxy.
// A kind of proxy is set when its host is not blank and its port is from 1 to 65535: a
// port of 0 (the schema's default for the HTTPS and SOCKS proxies, which GSettings also
// answers for a stored port outside the schema's range) leaves the kind off. GNOME's
// resolver hands a port of 0 on as it stands, and a connection to it can only fail; a
// host with blanks around it is taken trimmed. The mode, the authentication keys and
// "use-same-proxy" (which matters only for schemes other than http and https) are not consulted
// here.
//
// Thread safety: keeps nothing between calls; may be called from any thread, from many at
// once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/proxy_settings/gnome_proxy.h"

namespace platform::proxy_settings {

// The protocol GNOME speaks to a proxy: HTTP for the HTTP and HTTPS proxies, SOCKS for
// the SOCKS one.
enum class ProxyProtocol : std::uint8_t { Http, Socks };

struct ChosenProxy {
  ProxyProtocol protocol = ProxyProtocol::Http;
  std::string host = {};  // trimmed of white space
  std::uint16_t port = 0;

  friend bool operator==(const ChosenProxy&, const ChosenProxy&) = default;
};

// The proxy that the manual settings choose for `url` (an absolute URL), or nothing when
// it goes direct: its host is ignored, or no proxy of a kind that serves its scheme is set.
std::optional<ChosenProxy> manual_proxy_for(const GnomeProxy& settings, std::string_view url);

}  // namespace platform::proxy_settings
