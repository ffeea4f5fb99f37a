// The error of every cache operation.
//
// Kinds, in this order:
//   io      {path, cause}  the operating system refused a file operation; cause is its
//                          text ("No such file or directory (os error 2)");
//   format  {path, cause}  a file is not a usable day file, or its rows are damaged; cause
//                          is the Parquet layer's text or the cache's own;
//   key     text           an option root that cannot name a series folder;
//   memory  {path, cause}  an allocation failed while the file or folder at `path` was
//                          read (libzstd or the Parquet reader short of memory, a
//                          std::bad_alloc of the cache's own, a system call's ENOMEM):
//                          nothing is known of the file, which stays; cause is the Parquet
//                          layer's text, "out of memory" or the system's text.
// Paths are shown as text, bytes that are not valid UTF-8 as the replacement character.
//
// JSON form (nested under the application error's kind "store"): {"error": kind,
// "detail": payload}; the application writes every level with its members sorted.
#pragma once

#include <expected>
#include <filesystem>
#include <new>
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

struct MemoryError {
  std::string path;
  std::string cause;

  friend bool operator==(const MemoryError&, const MemoryError&) = default;
};

struct StoreError : std::variant<IoError, FormatError, KeyError, MemoryError> {
  using variant::variant;

  // Kind io for `path` and the error number `errnum`, turned into its text at once; kind
  // memory for ENOMEM (the system or the C library short of memory: a listing's buffer,
  // say), which says nothing of the file either.
  static StoreError io(const std::filesystem::path& path, int errnum);
  // Kind format for `path` with the cause's text.
  static StoreError format(const std::filesystem::path& path, std::string cause);
  // Kind memory for `path` with the cause's text.
  static StoreError memory(const std::filesystem::path& path, std::string cause);
};

// `path` as UTF-8 text, every ill-formed byte sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// fn() (answering std::expected<..., StoreError>), with an allocation that fails inside it
// (std::bad_alloc) answered as the `memory` error for `path`, cause "out of memory": how a
// read lets no allocation failure out, and never takes one for damage.
template <class F>
std::invoke_result_t<F&> memory_guarded(const std::filesystem::path& path, F&& fn) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return std::unexpected(StoreError::memory(path, "out of memory"));
  }
}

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

constexpr auto json_declaration(std::type_identity<MemoryError>) {
  using namespace platform::json;
  return record<MemoryError>("struct Memory", required("path", &MemoryError::path),
                             required("cause", &MemoryError::cause));
}

constexpr auto json_declaration(std::type_identity<StoreError>) {
  return platform::json::adjacently_tagged<StoreError>("StoreError", "error", "detail",
                                                       {"io", "format", "key", "memory"});
}

}  // namespace store
