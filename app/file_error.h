// The error shape shared by the stores of JSON files (the data settings, the strategy
// library): kinds "malformed" (a file's content does not read as what it should hold; the
// JSON reader's text, naming line and column) and "io" (a file or credential-store
// operation failed; the system's or the store's text).
//
// Each store instantiates it with a tag of its own, so the application error can tell the
// stores apart; the tag names the type in JSON reading errors. The settings' error is
// exactly this shape; the library's adds a kind of its own (app/library/library_error.h).
//
// JSON form: {"detail": text, "error": kind}.
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"

namespace quandrel_lib::file_error {

template <class Tag>
struct Malformed {
  std::string message;
  friend bool operator==(const Malformed&, const Malformed&) = default;
};

template <class Tag>
struct Io {
  std::string message;
  friend bool operator==(const Io&, const Io&) = default;
};

template <class Tag>
struct Error : std::variant<Malformed<Tag>, Io<Tag>> {
  using Error::variant::variant;
};

template <class Tag>
constexpr auto json_declaration(std::type_identity<Malformed<Tag>>) {
  return platform::json::transparent(&Malformed<Tag>::message);
}

template <class Tag>
constexpr auto json_declaration(std::type_identity<Io<Tag>>) {
  return platform::json::transparent(&Io<Tag>::message);
}

// Stored format: the kind names never change; the interface reads them.
template <class Tag>
constexpr auto json_declaration(std::type_identity<Error<Tag>>) {
  return platform::json::adjacently_tagged<Error<Tag>>(Tag::kTypeName, "error", "detail",
                                                       {"malformed", "io"});
}

}  // namespace quandrel_lib::file_error
