// Writes JSON text, compact or pretty (two-space indent), appending to a caller's string.
//
// Calls must form one well-formed value: inside an object, key() before each member value;
// every begin_* closed by its end_*. Strings get the standard escapes (quotation mark,
// reverse solidus, control characters); everything else is written as it is, except that
// bytes that are not well-formed UTF-8 are written as U+FFFD, so the output always reads
// back. Floats are written in
// the shortest text that reads back to the same 64-bit value (see number.h); a float that
// is not finite is written as null. Writing cannot fail.
//
// The pretty form puts every element and member on its own line, "name": value, and
// writes empty containers as [] and {}.
//
// Borrows `out` for its whole life. Not thread safe.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/number.h"

namespace platform::json {

class Writer {
 public:
  explicit Writer(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

  void null();
  void boolean(bool value);
  void number(double value);
  void number(const Number& value);  // as it came: integers stay integers
  template <std::integral I>
  void integer(I value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    scalar(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }
  void string(std::string_view value);

  void begin_array();
  void end_array();
  void begin_object();
  void key(std::string_view name);
  void end_object();

 private:
  void before_value();
  void newline();
  void scalar(std::string_view text);
  void quoted(std::string_view text);

  std::string& out_;
  bool pretty_;
  int depth_ = 0;
  bool has_items_ = false;  // the innermost open container has an element already
  bool after_key_ = false;
};

}  // namespace platform::json
