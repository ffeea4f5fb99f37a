// The error shape shared by the stores of JSON files (the data settings, the strategy
// library): kinds "malformed" (a file's content does not read as what it should hold; the
// JSON reader's text, naming line and column), "io" (a file or credential-store
// operation failed; the system's or the store's text) and "too_large" (the file is larger
// than the store reads: {path, size, limit}, the sizes in bytes; the file is left as it
// is).
//
// Each store instantiates it with a tag of its own, so the application error can tell the
// stores apart; the tag names the type in JSON reading errors. The settings' error is
// exactly this shape; the library's adds a kind of its own (app/library/library_error.h).
//
// JSON form: {"detail": text, "error": kind}, and for "too_large"
// {"detail": {"limit": bytes, "path": text, "size": bytes}, "error": "too_large"}.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "app/jsonfile/read_file.h"
#include "platform/json/json.h"
#include "store/error.h"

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
struct TooLarge {
  std::string path;  // as UTF-8 (store::path_text)
  std::uint64_t size = 0;
  std::uint64_t limit = 0;
  friend bool operator==(const TooLarge&, const TooLarge&) = default;
};

template <class Tag>
struct Error : std::variant<Malformed<Tag>, Io<Tag>, TooLarge<Tag>> {
  using Error::variant::variant;
};

// A failed read of a store's file (jsonfile::read_file) as the store's error `E`: "io"
// with the system's text, or "too_large".
template <class Tag, class E>
E read_failure(const jsonfile::ReadError& failure) {
  if (const auto* text = std::get_if<std::string>(&failure)) return Io<Tag>{*text};
  const auto& large = std::get<jsonfile::FileTooLarge>(failure);
  return TooLarge<Tag>{store::path_text(large.path), large.size, large.limit};
}

template <class Tag>
constexpr auto json_declaration(std::type_identity<Malformed<Tag>>) {
  return platform::json::transparent(&Malformed<Tag>::message);
}

template <class Tag>
constexpr auto json_declaration(std::type_identity<Io<Tag>>) {
  return platform::json::transparent(&Io<Tag>::message);
}

template <class Tag>
constexpr auto json_declaration(std::type_identity<TooLarge<Tag>>) {
  using namespace platform::json;
  return record<TooLarge<Tag>>("struct TooLarge", required("path", &TooLarge<Tag>::path),
                               required("size", &TooLarge<Tag>::size),
                               required("limit", &TooLarge<Tag>::limit));
}

// Stored format: the kind names never change; the interface reads them.
template <class Tag>
constexpr auto json_declaration(std::type_identity<Error<Tag>>) {
  return platform::json::adjacently_tagged<Error<Tag>>(Tag::kTypeName, "error", "detail",
                                                       {"malformed", "io", "too_large"});
}

}  // namespace quandrel_lib::file_error
