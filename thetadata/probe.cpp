/*
 * Asks the terminal's version-3 port and then, only when that gives nothing, its version-2 port
 * for the SPY expiration list, one request each and no retry. A port counts as its version when it
 * answers with any status but 404; a transport failure only means that version is absent. Unless
 * the caller passes a transport, each probe builds one whose every time-out is kProbeGiveUp.
 */
#include "thetadata/probe.h"

#include "thetadata/urls.h"

namespace thetadata {
namespace {

// Whether the terminal at `base_url` speaks `version`.
bool answers(const feed::http::HttpTransport& transport, ApiVersion version,
             const std::string& base_url) {
  // Endpoint builds the version's own expirations path, so the same symbol becomes a different
  // target on each port.
  auto response = transport.send({.url = Endpoint(version, base_url).expirations("SPY")});
  if (!response) return false;
  const std::uint16_t status = response->status;
  (void)std::move(*response).text();  // read to the end; what it says does not matter
  return status != 404;
}

}  // namespace

feed::http::TransportOptions probe_transport_options() {
  feed::http::TransportOptions options;
  // Every phase gets the same bound, and `exchange` caps the whole answer, so a late head followed
  // by a slow body still ends within kProbeGiveUp.
  options.timeouts = {.connect = kProbeGiveUp,
                      .head = kProbeGiveUp,
                      .loopback_head = kProbeGiveUp,
                      .body = kProbeGiveUp,
                      .exchange = kProbeGiveUp};
  return options;
}

std::optional<ApiVersion> probe_terminal() {
  return probe_terminal(default_base_url(ApiVersion::V3), default_base_url(ApiVersion::V2));
}

std::optional<ApiVersion> probe_terminal(const std::string& v3_base_url,
                                         const std::string& v2_base_url) {
  const feed::http::AgentTransport transport(probe_transport_options());
  return probe_terminal(transport, v3_base_url, v2_base_url);
}

std::optional<ApiVersion> probe_terminal(const feed::http::HttpTransport& transport,
                                         const std::string& v3_base_url,
                                         const std::string& v2_base_url) {
  // Order matters: version 2 is asked only when version 3 gave nothing, so a machine answering on
  // both ports reports version 3.
  if (answers(transport, ApiVersion::V3, v3_base_url)) return ApiVersion::V3;
  if (answers(transport, ApiVersion::V2, v2_base_url)) return ApiVersion::V2;
  return std::nullopt;
}

}  // namespace thetadata
