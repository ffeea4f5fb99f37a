// A cursor over a parsed Value, with the operations of TextCursor (see text_cursor.h for
// the protocol), so that one generic reader serves both.
//
// Where it differs from the text cursor: messages carry no position; objects are visited in
// the byte order of their member names (a Value holds each name once, so a repeated member
// never reaches a reader); end_array on an array with elements left answers "invalid
// length N, expected fewer elements in array" with N the array's length.
//
// Borrows the Value for its whole life. Not thread safe; one cursor per thread (the Value
// itself may be shared read-only).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/error.h"
#include "platform/json/number.h"
#include "platform/json/value.h"

namespace platform::json {

class ValueCursor {
 public:
  static constexpr bool has_positions = false;

  explicit ValueCursor(const Value& root) : next_(&root) {}

  std::expected<Kind, Error> peek() { return next_->kind(); }

  Status read_null(std::string_view expected = "unit");
  std::expected<bool, Error> read_bool(std::string_view expected = "a boolean");
  std::expected<std::string_view, Error> read_string(std::string_view expected = "a string");
  std::expected<Number, Error> read_number(std::string_view expected = "a number");

  Status begin_array(std::string_view expected = "a sequence");
  std::expected<bool, Error> next_element();
  Status end_array();

  std::expected<std::size_t, Error> read_numbers(std::span<double> out,
                                                 std::string_view expected = "a sequence");

  Status begin_object(std::string_view expected = "a map");
  std::expected<bool, Error> next_member(std::string_view& name);

  Status skip() { return {}; }
  Status finish() { return {}; }

  Error unexpected(std::string_view expected) const;
  Error fail(std::string message) const { return Error(std::move(message)); }

  struct Mark {
    const Value* next;
  };
  Mark mark() const { return {next_}; }
  void rewind(Mark m) { next_ = m.next; }

 private:
  struct Frame {
    const Value* container;
    std::size_t index;
  };

  const Value* next_;
  std::vector<Frame> frames_;
};

}  // namespace platform::json
