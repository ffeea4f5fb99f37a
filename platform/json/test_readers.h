// Test support: a document read by both readers, to check that they agree.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace platform::json::testing {

template <class T>
struct Both {
  std::expected<T, Error> text;   // from_text
  std::expected<T, Error> value;  // from_value of the parsed document
};

// REQUIRES: `text` is well-formed JSON.
template <class T>
Both<T> read_both(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return {std::unexpected(parsed.error()), std::unexpected(parsed.error())};
  return {from_text<T>(text), from_value<T>(*parsed)};
}

// The message of a text reader's error without its " at line L column C".
inline std::string without_position(const Error& e) {
  const std::string& m = e.message();
  std::size_t at = m.rfind(" at line ");
  return at == std::string::npos ? m : m.substr(0, at);
}

// Both refused with the same message (the text one with a position).
template <class T>
std::string same_error(const Both<T>& both) {
  if (both.text.has_value() || both.value.has_value()) return "<read>";
  std::string t = without_position(both.text.error());
  if (t != both.value.error().message()) return t + " <> " + both.value.error().message();
  return t;
}

}  // namespace platform::json::testing
