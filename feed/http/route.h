// How one request travels, and how its failure text tells the user so.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "feed/proxy/proxy_server.h"
#include "feed/proxy/system_proxy.h"

namespace feed::http {
namespace route {

struct Loopback {  // a loopback host: never through a proxy
  friend bool operator==(Loopback, Loopback) = default;
};
struct Direct {  // no proxy applies
  friend bool operator==(Direct, Direct) = default;
};
struct Environment {  // through the proxy named by the environment
  friend bool operator==(Environment, Environment) = default;
};
struct System {  // through a proxy of the system settings
  proxy::ProxyServer server;
  friend bool operator==(const System&, const System&) = default;
};
// Direct, because the system settings use an automatic configuration, which is not read;
// differs from Direct only in its failure text.
struct Automatic {
  friend bool operator==(Automatic, Automatic) = default;
};

}  // namespace route

using Route = std::variant<route::Loopback, route::Direct, route::Environment, route::System,
                           route::Automatic>;

// The scheme (lower case) and host of an absolute URL as the HTTP client reads it (an
// IPv6 host in brackets), or nothing when the URL does not parse or has no host. With
// `assume_http`, a URL without a scheme reads as http, as proxy addresses may be written.
struct UrlParts {
  std::string scheme;
  std::string host;
};
std::optional<UrlParts> url_parts(std::string_view url, bool assume_http = false);

// Whether `host` (as in a URL; normalized here) is a loopback host: "localhost" in any
// letter case, a name of more than 9 characters ending in ".localhost", an IPv4 literal
// whose first byte is 127, or the IPv6 literal ::1.
bool is_loopback_host(std::string_view host);

// Where the system settings send a request (proxy::system_choice, or a test's own).
using SystemSettings = std::function<proxy::SystemChoice(const proxy::ProxyRequest&)>;

// The route of a request for `url`: Loopback for a loopback host whatever else is set;
// otherwise Environment when the transport has an environment proxy; otherwise the
// system settings decide, asked through `system_settings` (called only then): System
// through the proxy they choose, else Automatic when they note an automatic
// configuration, else Direct. A URL that does not parse or has no host is Direct.
Route route_for(std::string_view url, bool has_environment_proxy,
                const SystemSettings& system_settings);

// The failure text of a request on `route`, from the HTTP client's text: for System
// "<text>, through the system proxy at <host:port>", for Automatic a hint to set
// HTTPS_PROXY; the text unchanged otherwise.
std::string routed_failure(const Route& route, std::string client_text);

}  // namespace feed::http
