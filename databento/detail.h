// The words of a refused Databento request, taken from the body of the refusal: the API
// answers with a JSON object whose `detail` says what was wrong, as a text or, in its
// current form, as an object whose `message` is the text; a gateway in front of it may
// answer with plain text. Wherever the text form counts (the words shown, the no-data test,
// the time that shortens a range), the message of the object form counts the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/json.h"

namespace databento {
namespace json_detail {

// A `detail` given as an object, the vendor's current form: {"case": ..., "message": "start
// was before the available start.", "status_code": 422, "docs": ..., "payload": {...}}.
// Other members are ignored.
struct DetailObject {
  std::optional<std::string> message;
};

constexpr auto json_declaration(std::type_identity<DetailObject>) {
  using namespace platform::json;
  return record<DetailObject>("struct DetailObject", optional("message", &DetailObject::message));
}

// Reads a `detail` member into its words: a text as it stands, or the `message` text of an
// object (DetailObject; none when it has no message); any other value gives none. An object
// whose `message` is given twice or is not a text leaves the body unreadable.
struct DetailWords {
  template <class C>
  platform::json::Status read(C& c, std::optional<std::string>& out) const {
    using platform::json::Kind;
    auto kind = c.peek();
    if (!kind) return std::unexpected(kind.error());
    if (*kind == Kind::String) return platform::json::read(c, out.emplace());
    if (*kind == Kind::Object) {
      DetailObject object;
      if (auto s = platform::json::read(c, object); !s) return s;
      out = std::move(object.message);
      return {};
    }
    out.reset();
    platform::json::Value skipped;
    return platform::json::read(c, skipped);
  }
};

// The body of a refusal as JSON; other members are ignored.
struct Reported {
  std::optional<std::string> detail;
};

constexpr auto json_declaration(std::type_identity<Reported>) {
  using namespace platform::json;
  return record<Reported>("struct Reported", optional("detail", &Reported::detail, DetailWords{}));
}

// The words of a body that is a JSON object of the Reported shape: its `detail` text, or
// the `message` text of its `detail` object; nothing when the body is not such an object
// (not JSON, another kind of value, a `detail` given twice) or when its `detail` is
// missing, null, or neither a text nor an object with a text `message`.
std::optional<std::string> read(std::string_view body);

}  // namespace json_detail

// What a refusal says, for messages: the words of the body's JSON `detail` (json_detail::read)
// when it has them, otherwise the body without white space at both ends; in either case cut to its first 400 characters
// (UTF-8 characters, never splitting one). Pure; safe from any thread.
std::string detail_of(std::string_view body);

}  // namespace databento
