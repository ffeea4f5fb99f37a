// The words of a refused Databento request, taken from the body of the refusal: the API
// answers with a JSON object whose `detail` says what was wrong, a gateway in front of it
// may answer with plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/json.h"

namespace databento {
namespace json_detail {

// The body of a refusal as JSON; other members are ignored.
struct Reported {
  std::optional<std::string> detail;
};

constexpr auto json_declaration(std::type_identity<Reported>) {
  using namespace platform::json;
  return record<Reported>("struct Reported", optional("detail", &Reported::detail));
}

// The `detail` text of a body that is a JSON object of the Reported shape; nothing when the
// body is not one (not JSON, another kind of value, a `detail` given twice) or when its
// `detail` is missing, null or not a text.
std::optional<std::string> read(std::string_view body);

}  // namespace json_detail

// What a refusal says, for messages: the body's JSON `detail` when it has one, otherwise the
// body without white space at both ends; in either case cut to its first 400 characters
// (UTF-8 characters, never splitting one). Pure; safe from any thread.
std::string detail_of(std::string_view body);

}  // namespace databento
