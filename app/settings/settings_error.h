// The error of the data settings: kinds "malformed" (data-settings.json is not readable
// as data settings; the JSON reader's text, naming line and column) and "io" (a file or
// credential-store operation failed; the system's or the store's text).
//
// JSON form (nested under the application error's kind "settings"): {"error": kind,
// "detail": text}.
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"

namespace quandrel_lib::settings {

struct MalformedError {
  std::string message;
  friend bool operator==(const MalformedError&, const MalformedError&) = default;
};

struct IoError {
  std::string message;
  friend bool operator==(const IoError&, const IoError&) = default;
};

struct SettingsError : std::variant<MalformedError, IoError> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<MalformedError>) {
  return platform::json::transparent(&MalformedError::message);
}

constexpr auto json_declaration(std::type_identity<IoError>) {
  return platform::json::transparent(&IoError::message);
}

constexpr auto json_declaration(std::type_identity<SettingsError>) {
  return platform::json::adjacently_tagged<SettingsError>("SettingsError", "error", "detail",
                                                          {"malformed", "io"});
}

}  // namespace quandrel_lib::settings
