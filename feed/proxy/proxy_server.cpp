/*
 * Builds the textual address of a proxy: the scheme from its kind, the host in brackets when it
 * contains a colon, and the port in decimal.
 */
#include "feed/proxy/proxy_server.h"

namespace feed::proxy {

std::string_view scheme(ProxyKind kind) {
  switch (kind) {
    case ProxyKind::Http:
      return "http";
    case ProxyKind::Socks5h:
      return "socks5h";
  }
  return "http";
}

std::string ProxyServer::authority() const {
  std::string out;
  if (host.find(':') != std::string::npos) {
    out = "[" + host + "]";
  } else {
    out = host;
  }
  out += ':';
  out += std::to_string(port);
  return out;
}

std::string ProxyServer::uri() const {
  std::string out(scheme(kind));
  out += "://";
  out += authority();
  return out;
}

}  // namespace feed::proxy
