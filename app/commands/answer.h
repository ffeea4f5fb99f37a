// A command's answer before it goes back to the page: resolved with the command's result,
// or rejected with an error value or with the plain text of the IPC layer.
//
// What a body returns becomes an Answer by its type (answer_of):
//   a result T                    resolved with T's JSON text
//   std::expected<T, E>           T as above, or rejected with E
//   E, an error with a JSON form  rejected with its error object, every object's members
//                                 in byte order of their names ("detail" before "error")
//   ArgumentRefusal               rejected with the plain-text refusal of that argument
//   Nothing                       resolved with null
// so a body whose argument turns out unusable only once it runs (a synthetic chain too
// large to build) answers std::expected<std::expected<Result, EngineError>,
// ArgumentRefusal>.
//
// The plain texts name the command, and for an argument its key and the JSON reader's
// reason; they travel as one JSON string.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/json.h"

namespace quandrel_lib::commands {

struct Answer {
  bool resolved = false;
  std::string json;  // one JSON value
};

// The answer of a command without a result: null.
struct Nothing {};

// An argument the body found unusable, and why.
struct ArgumentRefusal {
  std::string_view key;
  std::string reason;
};

// The plain texts of the IPC layer.
std::string missing_argument_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason);
std::string invalid_arguments_text(std::string_view command, std::string_view reason);

// Rejected with `text` as a JSON string.
Answer refusal(std::string_view text);

// Rejected with `error`'s JSON form, members sorted at every level.
template <class E>
Answer rejection(const E& error) {
  return {false, platform::json::to_text(platform::json::to_value(error))};
}

template <class T>
struct IsExpected : std::false_type {};
template <class T, class E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

template <class E>
Answer rejection_of(std::string_view command, const E& error) {
  if constexpr (std::is_same_v<E, ArgumentRefusal>) {
    return refusal(invalid_argument_text(command, error.key, error.reason));
  } else {
    return rejection(error);
  }
}

template <class R>
Answer answer_of(std::string_view command, const R& result) {
  if constexpr (IsExpected<R>::value) {
    if (!result) return rejection_of(command, result.error());
    return answer_of(command, *result);
  } else if constexpr (std::is_same_v<R, Nothing>) {
    return {true, "null"};
  } else {
    return {true, platform::json::to_text(result)};
  }
}

}  // namespace quandrel_lib::commands
