// The error of every cache operation.
//
// Kinds, in this order:
//   io      {path, cause}  the operating system refused a file operation; cause is its
//                          text ("No such file or directory (os error 2)");
//   format  {path, cause}  a file is not a usable day file, or its rows are damaged; cause
//                          is the Parquet layer's text or the cache's own;
//   key     text           an option root that cannot name a series folder.
// Paths are shown as text, bytes that are not valid UTF-8 as the replacement character.
//
// JSON form (nested under the application error's kind "store"): {"error": kind,
// "detail": payload}; the application writes every level with its members sorted.
#pragma once

#include <filesystem>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"

namespace store {

struct IoError {
  std::string path;
  std::string cause;

  friend bool operator==(const IoError&, const IoError&) = default;
};

struct FormatError {
  std::string path;
  std::string cause;

  friend bool operator==(const FormatError&, const FormatError&) = default;
};

struct KeyError {
  std::string message;

  friend bool operator==(const KeyError&, const KeyError&) = default;
};

struct StoreError : std::variant<IoError, FormatError, KeyError> {
  using variant::variant;

  // Kind io for `path` and the error number `errnum`, turned into its text at once.
  static StoreError io(const std::filesystem::path& path, int errnum);
  // Kind format for `path` with the cause's text.
  static StoreError format(const std::filesystem::path& path, std::string cause);
};

// `path` as UTF-8 text, every ill-formed byte sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

constexpr auto json_declaration(std::type_identity<IoError>) {
  using namespace platform::json;
  return record<IoError>("struct Io", required("path", &IoError::path),
                         required("cause", &IoError::cause));
}

constexpr auto json_declaration(std::type_identity<FormatError>) {
  using namespace platform::json;
  return record<FormatError>("struct Format", required("path", &FormatError::path),
                             required("cause", &FormatError::cause));
}

constexpr auto json_declaration(std::type_identity<KeyError>) {
  return platform::json::transparent(&KeyError::message);
}

constexpr auto json_declaration(std::type_identity<StoreError>) {
  return platform::json::adjacently_tagged<StoreError>("StoreError", "error", "detail",
                                                       {"io", "format", "key"});
}

}  // namespace store
