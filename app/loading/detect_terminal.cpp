#include "app/loading/detect_terminal.h"

#include <string>
#include <utility>

#include "feed/http/agent_transport.h"
#include "thetadata/urls.h"

namespace quandrel_lib {

namespace {

// Whether an answer other than 404 came, read to its end.
bool answered(const feed::http::HttpTransport& transport, std::string url) {
  auto response = transport.send({.url = std::move(url)});
  if (!response) return false;
  const bool found = response->status != 404;
  (void)std::move(*response).text();
  return found;
}

}  // namespace

std::optional<thetadata::ApiVersion> detect_terminal_at(std::string_view v3_base,
                                                        std::string_view v2_base) {
  const feed::http::AgentTransport transport;
  if (answered(transport,
               std::string(v3_base) + "/v3/option/list/expirations?symbol=SPY&format=json")) {
    return thetadata::ApiVersion::V3;
  }
  if (answered(transport, std::string(v2_base) + "/v2/list/expirations?root=SPY")) {
    return thetadata::ApiVersion::V2;
  }
  return std::nullopt;
}

std::optional<thetadata::ApiVersion> detect_terminal(const commands::Context& context) {
  try {
    const std::optional<std::string>& terminal = context.vendors.terminal_base_url;
    using thetadata::ApiVersion;
    return detect_terminal_at(terminal.value_or(thetadata::default_base_url(ApiVersion::V3)),
                              terminal.value_or(thetadata::default_base_url(ApiVersion::V2)));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace quandrel_lib
