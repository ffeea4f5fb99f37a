// The error of the strategy library: kinds "malformed" (a saved strategy file does not read
// as a strategy; the JSON reader's text) and "io" (a file operation failed; the system's
// text).
//
// JSON form (nested under the application error's kind "library"): {"detail": text,
// "error": kind}.
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"

namespace quandrel_lib::library {

struct MalformedError {
  std::string message;
  friend bool operator==(const MalformedError&, const MalformedError&) = default;
};

struct IoError {
  std::string message;
  friend bool operator==(const IoError&, const IoError&) = default;
};

struct LibraryError : std::variant<MalformedError, IoError> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<MalformedError>) {
  return platform::json::transparent(&MalformedError::message);
}

constexpr auto json_declaration(std::type_identity<IoError>) {
  return platform::json::transparent(&IoError::message);
}

// Stored format: the kind names never change; the interface reads them.
constexpr auto json_declaration(std::type_identity<LibraryError>) {
  return platform::json::adjacently_tagged<LibraryError>("LibraryError", "error", "detail",
                                                         {"malformed", "io"});
}

}  // namespace quandrel_lib::library
