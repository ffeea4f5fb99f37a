// The probe for a running ThetaData Terminal, behind the command `detect_terminal`.
//
// The probe of thetadata/probe.h, with a fresh HTTP transport (so the proxy environment is
// read now): any answer but 404 from the version-3 port is "v3", else any answer but 404
// from the version-2 port is "v2", else none. A missing terminal is therefore no error.
// The command answers "v3", "v2" or null, and null also when the probe fails in any other
// way.
//
// Blocking: a port that accepts but never answers holds the probe for the probe's
// give-up time (thetadata::kProbeGiveUp), once per port asked. Thread safe.
#pragma once

#include <optional>

#include "app/commands/context.h"
#include "thetadata/api_version.h"

namespace quandrel_lib {

// The command body: the probe at the terminal's own ports on the loopback address, or
// both at the context's terminal address when it names one.
std::optional<thetadata::ApiVersion> detect_terminal(const commands::Context& context);

}  // namespace quandrel_lib
