// Finds a running ThetaData Terminal: which API version, if any, answers on this machine.
//
// Asks the version-3 port once for the expiration list of SPY and then, only when that
// gives nothing, the version-2 port: the first version whose port answers with any status
// but 404 (not found) is there. A terminal that is starting, refuses the request for lack
// of permission or has no data still names its version by answering. Only the status is
// read; no retry, no pause, no paging. Never fails: a refused connection, a time-out or an
// unreadable body only means that the version asked for is not there.
//
// A running terminal answers this small request at once, so the probe gives up on a port
// whose whole answer, connection, head and body together, has not arrived within
// kProbeGiveUp (a process that accepts the connection and never answers, say, or one that
// answers late and then trickles its body). The ports are asked one after the other
// (version 2 only when version 3 gave nothing), so a probe ends within about twice that.
// The long time-outs of the data requests do not apply here.
//
// Blocking; thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "feed/http/agent_transport.h"
#include "feed/http/transport.h"
#include "thetadata/api_version.h"

namespace thetadata {

// How long the probe waits for one port's whole answer, from connecting to the body's end.
inline constexpr std::chrono::milliseconds kProbeGiveUp{3'000};

// The options of the probe's own transport: the process environment and system settings
// (which the loopback address never uses), with each whole exchange, and so every phase of
// it, within kProbeGiveUp.
feed::http::TransportOptions probe_transport_options();

// The terminal on this machine's standard ports, through a transport of its own.
std::optional<ApiVersion> probe_terminal();

// The terminal whose version-3 and version-2 ports answer at these base URLs
// ("http://127.0.0.1:<port>", no trailing slash), through a transport of its own.
std::optional<ApiVersion> probe_terminal(const std::string& v3_base_url,
                                         const std::string& v2_base_url);

// The same through `transport`, whose time-outs then apply.
std::optional<ApiVersion> probe_terminal(const feed::http::HttpTransport& transport,
                                         const std::string& v3_base_url,
                                         const std::string& v2_base_url);

}  // namespace thetadata
