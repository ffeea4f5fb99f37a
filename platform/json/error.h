// The error of every JSON reader: one message text, in the wording shared by all readers.
//
// Messages follow one style everywhere: "missing field `x`", "duplicate field `x`",
// "unknown variant `X`, expected `a` or `b`", "invalid type: string \"x\", expected
// struct StrategySpec", "invalid value: integer `-1`, expected u32", "invalid length 4,
// expected struct BacktestConfig with 6 elements", and the syntax messages of the text
// cursor ("trailing characters", "EOF while parsing a value", ...). A reader over text
// appends " at line L column C"; a reader over a parsed Value gives no position.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace platform::json {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // The full text, position included when the reader had one.
  const std::string& message() const { return message_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
};

// The result of reading into an existing object.
using Status = std::expected<void, Error>;

// What was found where something else was expected, as the messages show it:
// "string \"x\"", "integer `5`", "floating point `2.0`", "boolean `true`", "null",
// "map", "sequence". Input is quoted as platform::unicode::excerpt cuts it, so a message
// stays small whatever the input's size.
std::string describe_string(std::string_view text);
std::string describe_integer(std::string_view digits);
std::string describe_float(double value);
std::string describe_bool(bool value);

// Message builders; none carries a position (the cursor adds it).
std::string invalid_type(std::string_view unexpected, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> accepted);

}  // namespace platform::json
