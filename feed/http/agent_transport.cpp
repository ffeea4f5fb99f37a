/*
 * Picks a route for each request and sends it on that route's shared agent, building the agent's
 * proxy and time-out settings from the route. The environment proxy is read once, in the
 * constructor; the system settings are consulted on every route() call; agent_for is the only code
 * that touches the shared agent map.
 */
#include "feed/http/agent_transport.h"

#include "feed/http/transfer.h"

namespace feed::http {

AgentTransport::AgentTransport() : AgentTransport(TransportOptions{}) {}

// Builds default options in a lambda so that only the stop signal differs from the default
// constructor.
AgentTransport::AgentTransport(StopSignal stop) : AgentTransport([stop] {
  TransportOptions options;
  options.stop = stop;
  return options;
}()) {}

// environment_proxy_ is declared after options_, so it is initialized after it and reads the
// environment lookup already moved into options_.
AgentTransport::AgentTransport(TransportOptions options)
    : options_(std::move(options)),
      environment_proxy_(read_environment_proxy(options_.environment)) {
  ensure_curl_initialized();
}

Route AgentTransport::route(std::string_view url) const {
  return route_for(url, environment_proxy_.has_value(), options_.system_settings);
}

std::shared_ptr<Agent> AgentTransport::agent_for(const std::optional<std::string>& key,
                                                 const AgentSettings& settings) const {
  std::lock_guard lock(agents_mutex_);
  // operator[] inserts an empty pointer for a new key; the settings passed in are used only then,
  // so later calls on that key get the agent made first.
  auto& agent = agents_[key];
  if (!agent) agent = std::make_shared<Agent>(settings);
  return agent;
}

std::expected<HttpResponse, Unreachable> AgentTransport::send(const HttpRequest& request) const {
  // Checked before routing, so a stopped transport does not read the system settings.
  if (options_.stop.raised()) return std::unexpected(Unreachable{request.url, kStoppedText});
  const Route route = this->route(request.url);
  const Timeouts& timeouts = options_.timeouts;
  // Starts as the direct route's settings, with no proxy and the transport's time-outs; the
  // branches below adjust it per route.
  AgentSettings settings{"", "", timeouts.connect, timeouts.head, timeouts.body, timeouts.exchange};
  std::optional<std::string> key;  // none: the direct agent
  if (std::holds_alternative<route::Loopback>(route)) {
    key = "loopback";
    settings.head_timeout = timeouts.loopback_head;
  } else if (std::holds_alternative<route::Environment>(route)) {
    key = "environment";
    settings.proxy = environment_proxy_->address;
    settings.no_proxy = environment_proxy_->no_proxy;
  } else if (const auto* system = std::get_if<route::System>(&route)) {
    // A server the client cannot read as a proxy leaves the request on the direct agent;
    // its failure text still names the system proxy.
    std::string uri = system->server.uri();
    if (parses_as_proxy(uri)) {
      settings.proxy = uri;
      key = std::move(uri);
    }
  }
  auto response = start_transfer(agent_for(key, settings), request, options_.stop);
  if (!response) {
    // routed_failure builds the failure text from the route and the transfer's error.
    return std::unexpected(Unreachable{request.url, routed_failure(route, response.error())});
  }
  return std::move(*response);
}

}  // namespace feed::http
