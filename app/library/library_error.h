// The error of the strategy library, kinds in this order: "malformed" when the library
// file does not read as a list of strategies (the JSON reader's text, naming line and
// column), "io" when a file operation fails (the system's text, app/file_error.h), and
// "unnamed" when a strategy to save has no name once trimmed (no payload).
//
// JSON form (nested under the application error's kind "library"): {"detail": text,
// "error": kind}, and {"error": "unnamed"} without any "detail".
#pragma once

#include <type_traits>
#include <variant>

#include "app/file_error.h"

namespace quandrel_lib::library {

struct LibraryTag {
  static constexpr const char* kTypeName = "LibraryError";
};

using MalformedError = file_error::Malformed<LibraryTag>;
using IoError = file_error::Io<LibraryTag>;

struct UnnamedError {
  friend bool operator==(const UnnamedError&, const UnnamedError&) = default;
};

constexpr auto json_declaration(std::type_identity<UnnamedError>) {
  return platform::json::unit("LibraryError::Unnamed");
}

struct LibraryError : std::variant<MalformedError, IoError, UnnamedError> {
  using variant::variant;
};

// Stored format: the kind names never change; the interface reads them.
constexpr auto json_declaration(std::type_identity<LibraryError>) {
  return platform::json::adjacently_tagged<LibraryError>("LibraryError", "error", "detail",
                                                         {"malformed", "io", "unnamed"});
}

}  // namespace quandrel_lib::library
