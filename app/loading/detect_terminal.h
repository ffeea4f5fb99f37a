// The probe for a running ThetaData Terminal, behind the command `detect_terminal`.
//
// With a fresh HTTP transport (so the proxy environment is read now), it asks the version-3
// port for the expirations of SPY ("/v3/option/list/expirations?symbol=SPY&format=json"):
// any answer but 404, read to its end, is "v3"; a 404 or no answer at all moves on to the
// version-2 port ("/v2/list/expirations?root=SPY"), where any answer but 404 is "v2" and a
// 404 or no answer is none. A missing terminal is therefore no error. The command answers
// "v3", "v2" or null, and null also when the probe fails in any other way.
//
// Blocking: each request may wait for the transport's loopback time-outs (a terminal that
// accepts but never answers). Thread safe.
#pragma once

#include <optional>
#include <string_view>

#include "app/commands/context.h"
#include "thetadata/api_version.h"

namespace quandrel_lib {

// The probe with the version-3 and version-2 ports at these base URLs ("http://host:port",
// no trailing slash).
std::optional<thetadata::ApiVersion> detect_terminal_at(std::string_view v3_base,
                                                        std::string_view v2_base);

// The command body: the probe at the terminal's own ports on the loopback address, or
// both at the context's terminal address when it names one.
std::optional<thetadata::ApiVersion> detect_terminal(const commands::Context& context);

}  // namespace quandrel_lib
