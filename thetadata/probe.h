// Finds a running ThetaData Terminal: which API version, if any, answers on this machine.
//
// Asks the version-3 port once for the expiration list of SPY and then, only when that
// gives nothing, the version-2 port: the first version whose port answers with any status
// but 404 (not found) is there. A terminal that is starting, refuses the request for lack
// of permission or has no data still names its version by answering. Only the status is
// read; no retry, no pause, no paging. Never fails: a refused connection, a time-out or an
// unreadable body only means that the version asked for is not there.
//
// Blocking: a terminal that accepts a connection and never answers holds the probe until
// the transport's loopback time-outs run out, once per port. Thread-safe.
#pragma once

#include <optional>
#include <string>

#include "feed/http/transport.h"
#include "thetadata/api_version.h"

namespace thetadata {

// The terminal on this machine's standard ports, through a transport of its own.
std::optional<ApiVersion> probe_terminal();

// The terminal whose version-3 and version-2 ports answer at these base URLs
// ("http://127.0.0.1:<port>"), through `transport`.
std::optional<ApiVersion> probe_terminal(const feed::http::HttpTransport& transport,
                                         const std::string& v3_base_url,
                                         const std::string& v2_base_url);

}  // namespace thetadata
