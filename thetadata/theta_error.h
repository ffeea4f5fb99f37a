// The error of the ThetaData client: four kinds, each with its payload.
//
//   Unreachable {url, cause}      the transport got no usable answer (the terminal is not
//                                 running, or the connection kept failing)
//   Api {status, name, message}   the terminal answered an error status; `name` is the
//                                 terminal's name for it ("NO_DATA", "PERMISSION", ...) and
//                                 `message` the trimmed body, at most 400 characters
//   Parse {text}                  a body was not of the expected shape, paging went wrong,
//                                 a version-2 header reported an error, or the quotes
//                                 failed the client's sanity tests
//   Request {text}                the chain request failed its checks
//
// JSON form, the error-object shape of the command boundary: {"detail": payload, "error":
// kind}, with kinds "unreachable", "api", "parse" and "request"; the detail is an object
// for the first two and the text for the others. Members are declared in byte order of
// their names; write with platform::json::WriteOptions::sort_members (or nest it in a
// writer that sorts) so that every level comes out sorted, `detail` before `error`.
//
// Plain values: copyable, comparable, safe to share read-only across threads.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/record.h"
#include "platform/json/tagged.h"

namespace thetadata {

struct UnreachableError {
  std::string url;
  std::string cause;
  friend bool operator==(const UnreachableError&, const UnreachableError&) = default;
};

struct ApiError {
  std::uint16_t status = 0;
  std::string name;
  std::string message;
  friend bool operator==(const ApiError&, const ApiError&) = default;
};

struct ParseError {
  std::string text;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

struct RequestError {
  std::string text;
  friend bool operator==(const RequestError&, const RequestError&) = default;
};

struct ThetaError : std::variant<UnreachableError, ApiError, ParseError, RequestError> {
  using variant::variant;

  static ThetaError parse(std::string text) { return ParseError{std::move(text)}; }
  static ThetaError request(std::string text) { return RequestError{std::move(text)}; }

  // The payload of one kind, or nullptr for another kind.
  template <class Kind>
  const Kind* as() const {
    return std::get_if<Kind>(this);
  }
};

constexpr auto json_declaration(std::type_identity<UnreachableError>) {
  using namespace platform::json;
  return record<UnreachableError>("struct Unreachable", required("cause", &UnreachableError::cause),
                                  required("url", &UnreachableError::url));
}

constexpr auto json_declaration(std::type_identity<ApiError>) {
  using namespace platform::json;
  return record<ApiError>("struct Api", required("message", &ApiError::message),
                          required("name", &ApiError::name), required("status", &ApiError::status));
}

constexpr auto json_declaration(std::type_identity<ParseError>) {
  return platform::json::transparent(&ParseError::text);
}

constexpr auto json_declaration(std::type_identity<RequestError>) {
  return platform::json::transparent(&RequestError::text);
}

constexpr auto json_declaration(std::type_identity<ThetaError>) {
  return platform::json::adjacently_tagged<ThetaError>("ThetaError", "error", "detail",
                                                       {"unreachable", "api", "parse", "request"});
}

}  // namespace thetadata
