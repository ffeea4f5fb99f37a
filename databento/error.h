// The error of the Databento source: what went wrong talking to the vendor or reading its
// answer.
//
// JSON form (nested under the application error's kind "databento"): an object with
// `error`, the kind, and `detail`, its payload:
//   "unreachable" {"url": text, "cause": text}  the request could not be sent, its answer
//                                               not received or its body not read;
//   "api" {"status": integer, "detail": text}   the API refused the request (the detail as
//                                               databento::detail_of words it);
//   "parse" text                                a line of the answer could not be read;
//   "request" text                              the chain request failed validation, or no
//                                               key is saved to pull with.
// The application writes every level of an error with its members in alphabetical order
// (platform::json::WriteOptions::sort_members), so the text shows `detail` before `error`.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"

namespace databento {

struct UnreachableError {
  std::string url;
  std::string cause;  // the transport's message

  friend bool operator==(const UnreachableError&, const UnreachableError&) = default;
};

struct ApiError {
  std::uint16_t status = 0;
  std::string detail;

  friend bool operator==(const ApiError&, const ApiError&) = default;
};

struct ParseError {
  std::string message;  // the JSON reader's message

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

struct RequestError {
  std::string message;

  friend bool operator==(const RequestError&, const RequestError&) = default;
};

struct DatabentoError : std::variant<UnreachableError, ApiError, ParseError, RequestError> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<UnreachableError>) {
  using namespace platform::json;
  return record<UnreachableError>("struct Unreachable", required("url", &UnreachableError::url),
                                  required("cause", &UnreachableError::cause));
}

constexpr auto json_declaration(std::type_identity<ApiError>) {
  using namespace platform::json;
  return record<ApiError>("struct Api", required("status", &ApiError::status),
                          required("detail", &ApiError::detail));
}

constexpr auto json_declaration(std::type_identity<ParseError>) {
  return platform::json::transparent(&ParseError::message);
}

constexpr auto json_declaration(std::type_identity<RequestError>) {
  return platform::json::transparent(&RequestError::message);
}

constexpr auto json_declaration(std::type_identity<DatabentoError>) {
  return platform::json::adjacently_tagged<DatabentoError>(
      "DatabentoError", "error", "detail", {"unreachable", "api", "parse", "request"});
}

}  // namespace databento
