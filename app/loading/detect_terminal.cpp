/*
 * Runs the ThetaData terminal probe and turns any exception it throws into "no terminal found".
 */
#include "app/loading/detect_terminal.h"

#include <string>

#include "thetadata/probe.h"
#include "thetadata/urls.h"

namespace quandrel_lib {

std::optional<thetadata::ApiVersion> detect_terminal(const commands::Context& context) {
  try {
    const std::optional<std::string>& terminal = context.vendors.terminal_base_url;
    using thetadata::ApiVersion;
    // A configured address is probed for both versions; otherwise each version is probed at its
    // own default address.
    return thetadata::probe_terminal(
        terminal.value_or(thetadata::default_base_url(ApiVersion::V3)),
        terminal.value_or(thetadata::default_base_url(ApiVersion::V2)));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace quandrel_lib
