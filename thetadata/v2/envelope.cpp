/*
 * Implements the version-2 header test and the reading of a page's next_page link, both working
 * from the optional Header the JSON reader fills.
 */
#include "thetadata/v2/envelope.h"

#include "platform/json/json.h"
#include "platform/unicode/text.h"

namespace thetadata::v2 {

std::optional<ThetaError> header_error(const std::optional<Header>& header) {
  if (!header || !header->error_type) return std::nullopt;
  const std::string& type = *header->error_type;
  // The literal text null is treated like an absent error type.
  if (type.empty() || type == "null") return std::nullopt;
  return ThetaError::parse("terminal reported " + platform::unicode::excerpt(type));
}

std::optional<std::string> next_page(std::string_view page) {
  auto envelope = platform::json::from_text<EnvelopeHeader>(page);
  if (!envelope || !envelope->header) return std::nullopt;
  return std::move(envelope->header->next_page);
}

}  // namespace thetadata::v2
