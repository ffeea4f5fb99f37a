// A pull cursor over JSON text: the fast way in for whole documents and vendor pages.
//
// The cursor walks one JSON value (and then checks that only white space follows, see
// finish). Callers pull what they expect: peek at the kind of the next value, read a
// scalar, open an array or object and step through its elements or members, skip a value,
// or mark a place and come back to it (for values whose meaning depends on a later member,
// and for trying a value as several shapes). It never builds a tree and never copies the
// text: strings are views into the text, or into one reused buffer when they hold escapes;
// numbers come as lexemes (see number.h).
//
// The same operations, with the same names and messages, exist on ValueCursor, so one
// generic reader serves both (see codec.h). Protocol: after next_element() or
// next_member() answered true, exactly one value must be read or skipped before the next
// step; a name or string view is valid until the next call on the cursor.
//
// Errors: the first problem ends the reading (the cursor is then in no useful state). Every
// message ends with " at line L column C" (1-based; columns count bytes): for syntax
// errors the offending byte, for type and value errors the last byte of the offending
// token (for an array or object, its opening bracket), for a repeated member the colon
// after its name, for missing fields the closing brace. Strings must be valid UTF-8 with valid
// escapes (no lone surrogates); nesting is limited to 128 levels ("recursion limit exceeded").
//
// Borrows the text for its whole life. Not thread safe; one cursor per thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/bytes8.h"
#include "platform/json/error.h"
#include "platform/json/number.h"
#include "platform/json/value.h"

namespace platform::json {

class TextCursor {
 public:
  static constexpr bool has_positions = true;

  explicit TextCursor(std::string_view text) : text_(text) {}

  // The kind of the next value, after white space. Fails at the end of the text or at a
  // byte that cannot start a value.
  std::expected<Kind, Error> peek();

  // Each read checks the kind first and answers "invalid type: ..., expected <expected>".
  Status read_null(std::string_view expected = "unit");
  std::expected<bool, Error> read_bool(std::string_view expected = "a boolean");
  std::expected<std::string_view, Error> read_string(std::string_view expected = "a string");
  std::expected<Number, Error> read_number(std::string_view expected = "a number");

  Status begin_array(std::string_view expected = "a sequence");
  // True when an element follows (read it next); false when the array closed.
  std::expected<bool, Error> next_element();
  // Closes an array that must hold no further element: "trailing characters" at an extra
  // element.
  Status end_array();

  Status begin_object(std::string_view expected = "a map");
  // True with `name` set when a member follows (read its value next); false when the
  // object closed.
  std::expected<bool, Error> next_member(std::string_view& name);

  // Reads an array of numbers as 64-bit floats: element i goes to out[i] while i <
  // out.size(), later ones are read and checked but not kept. Answers the number of
  // elements. The values and errors are those of read_numbers_in_order (codec.h), which it
  // falls back to for anything but an array of numbers without exponents, which it scans in
  // one pass (vendor pages send millions of those).
  std::expected<std::size_t, Error> read_numbers(std::span<double> out,
                                                 std::string_view expected = "a sequence");

  // Skips one value, checking its syntax.
  Status skip();
  // Checks that only white space is left: "trailing characters" otherwise.
  Status finish();

  // The type error for the next value: consumes its first token and describes it.
  Error unexpected(std::string_view expected);
  // A message with the position of the last byte consumed.
  Error fail(std::string message) const;

  // A place to come back to: the next value as it stood when marked.
  struct Mark {
    std::size_t pos;
    std::uint32_t depth;
    bool first;
  };
  Mark mark() const { return {pos_, depth_, first_}; }
  void rewind(Mark m) {
    pos_ = m.pos;
    depth_ = m.depth;
    first_ = m.first;
  }

  // For a list reading the document's root array, `count` elements since `from`: how many
  // elements the rest of the text holds were they as long as those, with a quarter more
  // for longer ones (room beyond what is used is never touched), and never more than would
  // take as many bytes as that text at `element_bytes` each. 0 inside any other value,
  // whose end is not known before it is read.
  std::size_t elements_ahead(Mark from, std::size_t count, std::size_t element_bytes) const {
    if (depth_ != 1 || pos_ <= from.pos) return 0;
    const std::size_t rest = text_.size() - pos_;
    const double estimate = 1.25 * static_cast<double>(rest) * static_cast<double>(count) /
                            static_cast<double>(pos_ - from.pos);
    return std::min(static_cast<std::size_t>(estimate), rest / element_bytes);
  }

 private:
  void skip_space();
  Error fail_at(std::size_t end, std::string message) const;
  Error fail_peek(std::string message) const;
  Error peek_failure() const;
  Status literal(std::string_view word);
  std::expected<Number, Error> scan_number();
  std::expected<std::string_view, Error> scan_string();
  std::expected<std::string_view, Error> scan_string_from(std::size_t start, std::size_t i);
  std::expected<std::string_view, Error> scan_escaped(std::size_t start, std::size_t i);
  std::size_t plain_end(std::size_t i) const;
  Status enter();
  std::optional<std::size_t> scan_plain_numbers(std::span<double> out);

  static constexpr std::uint32_t kMaxDepth = 128;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t depth_ = 0;
  bool first_ = false;  // just inside an opened container, before its first element
  std::string scratch_;
};

// The paths that a document takes at every token are defined here and always inlined, so
// that the readers of codec.h and record.h compile them into their loops; the rare paths
// (errors, escapes, bytes outside ASCII, numbers) stay in text_cursor.cpp.

[[gnu::always_inline]] inline void TextCursor::skip_space() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
    ++pos_;
  }
}

[[gnu::always_inline]] inline std::expected<Kind, Error> TextCursor::peek() {
  skip_space();
  if (pos_ < text_.size()) {
    switch (text_[pos_]) {
      case 'n':
        return Kind::Null;
      case 't':
      case 'f':
        return Kind::Bool;
      case '"':
        return Kind::String;
      case '[':
        return Kind::Array;
      case '{':
        return Kind::Object;
      case '-':
      case '0' ... '9':
        return Kind::Number;
      default:
        break;
    }
  }
  return std::unexpected(peek_failure());
}

[[gnu::always_inline]] inline std::expected<std::string_view, Error> TextCursor::read_string(
    std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != Kind::String) return std::unexpected(unexpected(expected));
  return scan_string();
}

[[gnu::always_inline]] inline std::expected<Number, Error> TextCursor::read_number(
    std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != Kind::Number) return std::unexpected(unexpected(expected));
  return scan_number();
}

// Where the run of plain string bytes (printable ASCII but '"' and '\\') from text_[i]
// ends: eight bytes at a time while a word fits, then byte by byte.
[[gnu::always_inline]] inline std::size_t TextCursor::plain_end(std::size_t i) const {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  for (; n - i >= 8; i += 8) {
    if (const std::uint64_t stops = bytes8::string_stops(bytes8::load(p + i))) {
      return i + static_cast<std::size_t>(bytes8::first(stops));
    }
  }
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
  }
  return i;
}

// REQUIRES: the next byte opens a string.
[[gnu::always_inline]] inline std::expected<std::string_view, Error> TextCursor::scan_string() {
  const std::size_t start = pos_ + 1;
  const std::size_t end = plain_end(start);
  if (end < text_.size() && text_[end] == '"') {
    pos_ = end + 1;
    return text_.substr(start, end - start);
  }
  return scan_string_from(start, end);
}

[[gnu::always_inline]] inline Status TextCursor::begin_array(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != Kind::Array) return std::unexpected(unexpected(expected));
  return enter();
}

[[gnu::always_inline]] inline Status TextCursor::begin_object(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != Kind::Object) return std::unexpected(unexpected(expected));
  return enter();
}

[[gnu::always_inline]] inline Status TextCursor::enter() {
  if (depth_ >= kMaxDepth) return std::unexpected(fail_peek("recursion limit exceeded"));
  ++depth_;
  ++pos_;
  first_ = true;
  return {};
}

[[gnu::always_inline]] inline std::expected<bool, Error> TextCursor::next_element() {
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing a list"));
  char c = text_[pos_];
  if (first_) {
    first_ = false;
    if (c != ']') return true;
  } else if (c == ',') {
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      return std::unexpected(fail_peek("trailing comma"));
    }
    return true;
  } else if (c != ']') {
    return std::unexpected(fail_peek("expected `,` or `]`"));
  }
  ++pos_;
  --depth_;
  return false;
}

[[gnu::always_inline]] inline std::expected<bool, Error> TextCursor::next_member(
    std::string_view& name) {
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing an object"));
  char c = text_[pos_];
  if (first_) {
    first_ = false;
    if (c == '}') {
      ++pos_;
      --depth_;
      return false;
    }
  } else if (c == ',') {
    ++pos_;
    skip_space();
    if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing a value"));
    c = text_[pos_];
    if (c == '}') return std::unexpected(fail_peek("trailing comma"));
  } else if (c == '}') {
    ++pos_;
    --depth_;
    return false;
  } else {
    return std::unexpected(fail_peek("expected `,` or `}`"));
  }
  if (c != '"') return std::unexpected(fail_peek("key must be a string"));
  auto key = scan_string();
  if (!key) return std::unexpected(std::move(key.error()));
  name = *key;
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing an object"));
  if (text_[pos_] != ':') return std::unexpected(fail_peek("expected `:`"));
  ++pos_;
  return true;
}

}  // namespace platform::json
