// The transport: routes every request, keeps one client agent per route.
//
// Each request takes a route (route.h): no proxy for loopback hosts, the environment's
// proxy when one was set when the transport was made, otherwise the system proxy
// settings, read afresh for every such request. Every agent has its proxy set explicitly
// (none for the loopback, direct and automatic routes), so only these rules decide and
// the HTTP client never consults the proxy variables on its own. Requests on one route
// share that route's agent and its live connections.
//
// Agents: connect within 10 s; the response head within 60 s of sending the request (900
// s on the loopback route, where the terminal may take long to answer); the whole body
// within 900 s of the head; a transport may also bound each whole exchange
// (Timeouts::exchange). No redirects are followed; HTTP/1.1 only; gzip is the only
// content encoding asked for (zstd bodies are recognised by their frame magic instead,
// see HttpResponse::opened); only http and https URLs are fetched.
//
// A transport made with a stop signal (TransportOptions::stop, a load's cancel flag) sends
// nothing once it is raised and abandons its transfers under way, whether they wait for a
// connection, for the head or for more of the body, within about a tenth of a second: the
// request or the body's next read fails with kStoppedText, and no answer is ever cut
// short silently.
//
// Thread safety: send() may be called from many threads at once. The agent map is the
// one shared state, under one mutex held only to look a route's agent up or create it;
// each agent's pool of connections has its own lock, held only to take or give back a
// connection. The system settings are read, the request built and the network used with
// no lock held. Nothing about a transport is global: it lives as long as its owner.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "feed/http/agent.h"
#include "feed/http/environment_proxy.h"
#include "feed/http/route.h"
#include "feed/http/stop_signal.h"
#include "feed/http/transport.h"
#include "feed/proxy/system_proxy.h"

namespace feed::http {

struct Timeouts {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds head{60'000};
  std::chrono::milliseconds loopback_head{900'000};
  std::chrono::milliseconds body{900'000};
  // When set, the whole exchange, from sending's start to the body's end (connecting, the
  // head and the body together), within this; the phases' own limits still apply.
  std::optional<std::chrono::milliseconds> exchange = std::nullopt;
};

// Where a transport reads its surroundings from; tests hand in their own.
struct TransportOptions {
  EnvironmentLookup environment = process_environment;  // read once, at creation
  // Called on the requesting thread, possibly from many threads at once.
  SystemSettings system_settings = &proxy::system_choice;
  Timeouts timeouts;
  // Once raised, send() fails at once and the transfers under way are abandoned, each
  // with the Unreachable message kStoppedText. Never raised by default.
  StopSignal stop = {};
};

class AgentTransport final : public HttpTransport {
 public:
  // Reads the process environment's proxy; the system settings and standard time-outs.
  AgentTransport();
  // The same, stopping with `stop` (a load's cancel flag).
  explicit AgentTransport(StopSignal stop);
  explicit AgentTransport(TransportOptions options);

  std::expected<HttpResponse, Unreachable> send(const HttpRequest& request) const override;

  // The route a request for `url` takes now (the system settings are read for it when
  // no loopback host or environment proxy decides).
  Route route(std::string_view url) const;

  const std::optional<EnvironmentProxy>& environment_proxy() const { return environment_proxy_; }

 private:
  std::shared_ptr<Agent> agent_for(const std::optional<std::string>& key,
                                   const AgentSettings& settings) const;

  const TransportOptions options_;
  const std::optional<EnvironmentProxy> environment_proxy_;
  mutable std::mutex agents_mutex_;
  // Route key ("loopback", "environment", a system proxy's URI; none for direct) to its
  // agent. Gains an entry the first time a key is needed, never loses one.
  mutable std::map<std::optional<std::string>, std::shared_ptr<Agent>> agents_;
};

}  // namespace feed::http
