// The error of the strategy library, kinds in this order: "malformed" when the library
// file does not read as a list of strategies (the JSON reader's text, naming line and
// column), "io" when a file operation fails (the system's text, app/file_error.h),
// "unnamed" when a strategy to save has no name once trimmed (no payload), and
// "too_large" when the file is larger than the library reads ({path, size, limit}).
//
// JSON form (nested under the application error's kind "library"): {"detail": text,
// "error": kind}, {"error": "unnamed"} without any "detail", and the object of
// app/file_error.h for "too_large".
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
using TooLargeError = file_error::TooLarge<LibraryTag>;

struct UnnamedError {
  friend bool operator==(const UnnamedError&, const UnnamedError&) = default;
};

constexpr auto json_declaration(std::type_identity<UnnamedError>) {
  return platform::json::unit("LibraryError::Unnamed");
}

struct LibraryError : std::variant<MalformedError, IoError, UnnamedError, TooLargeError> {
  using variant::variant;
};

// Stored format: the kind names never change; the interface reads them.
constexpr auto json_declaration(std::type_identity<LibraryError>) {
  return platform::json::adjacently_tagged<LibraryError>(
      "LibraryError", "error", "detail", {"malformed", "io", "unnamed", "too_large"});
}

}  // namespace quandrel_lib::library
