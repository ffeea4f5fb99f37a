/*
 * Sends the key test request and sorts its outcome into the documented errors or a verdict.
 */
#include "app/settings/key_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "databento/base_url.h"
#include "databento/detail.h"
#include "platform/json/json.h"

namespace quandrel_lib::settings {

std::expected<bool, databento::DatabentoError> key_serves_opra(
    const feed::http::HttpTransport& transport, std::string_view base_url, std::string_view key) {
  const std::string url = std::string(base_url) + "/v0/metadata.list_datasets";
  if (auto allowed = databento::check_key_url(url); !allowed) {
    return std::unexpected(std::move(allowed.error()));
  }
  auto response =
      transport.send(feed::http::HttpRequest{.url = url, .basic_user = std::string(key)});
  if (!response) {
    return std::unexpected(databento::UnreachableError{url, std::move(response.error().message)});
  }
  const std::uint16_t status = response->status;
  // A body that cannot be read counts as unreachable even when a status arrived, and a non-2xx
  // body is needed for its detail.
  auto body = std::move(*response).text();
  if (!body)
    return std::unexpected(databento::UnreachableError{url, std::move(body.error().message)});
  if (status < 200 || status > 299) {
    return std::unexpected(databento::ApiError{status, databento::detail_of(*body)});
  }
  auto datasets = platform::json::from_text<std::vector<std::string>>(*body);
  if (!datasets) return std::unexpected(databento::ParseError{datasets.error().message()});
  // Exact element match: "opra.pillar" or " OPRA.PILLAR" gives false.
  return std::ranges::find(*datasets, databento::kDataset) != datasets->end();
}

}  // namespace quandrel_lib::settings
