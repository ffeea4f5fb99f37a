// The strict JSON reader and writer that every part of the system shares.
//
// Entry points for any type with a codec (codec.h: built-in types and types that declare
// themselves with record.h, enumeration.h or tagged.h):
//   from_text<T>(text)   the whole text must be one T, then only white space; messages end
//                        with " at line L column C".
//   from_value<T>(value) a T from a parsed Value; messages carry no position.
//   parse(text)          text to a Value (a repeated member keeps the last one).
//   to_text(v)           compact text; to_pretty_text(v) with a two-space indent.
//   to_value(v)          v as a Value (objects then hold their members in byte order of
//                        the names, as error objects want them).
// WriteOptions::sort_members writes every object's members in byte order of their names.
//
// All functions are pure and thread safe; the results own their data.
#pragma once

#include <cassert>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/codec.h"
#include "platform/json/enumeration.h"
#include "platform/json/error.h"
#include "platform/json/record.h"
#include "platform/json/tagged.h"
#include "platform/json/text_cursor.h"
#include "platform/json/value.h"
#include "platform/json/value_cursor.h"
#include "platform/json/writer.h"

namespace platform::json {

// Reads one T from a cursor and checks that nothing follows.
template <class T, class C>
std::expected<T, Error> read_document(C& cursor) {
  T out{};
  if (auto s = codec<T>.read(cursor, out); !s) return std::unexpected(s.error());
  if (auto s = cursor.finish(); !s) return std::unexpected(s.error());
  return out;
}

template <class T>
std::expected<T, Error> from_text(std::string_view text) {
  TextCursor cursor(text);
  return read_document<T>(cursor);
}

template <class T>
std::expected<T, Error> from_value(const Value& value) {
  ValueCursor cursor(value);
  return read_document<T>(cursor);
}

inline std::expected<Value, Error> parse(std::string_view text) { return from_text<Value>(text); }

struct WriteOptions {
  bool pretty = false;
  bool sort_members = false;
};

template <class T>
std::string to_text(const T& value, WriteOptions options = {}) {
  std::string out;
  Writer writer(out, options.pretty && !options.sort_members);
  codec<T>.write(writer, value);
  if (!options.sort_members) return out;
  // A Value keeps its members sorted; the text written above reads back exactly.
  auto sorted = parse(out);
  assert(sorted.has_value());
  return to_text(*sorted, WriteOptions{.pretty = options.pretty});
}

template <class T>
std::string to_pretty_text(const T& value) {
  return to_text(value, WriteOptions{.pretty = true});
}

template <class T>
Value to_value(const T& value) {
  auto v = parse(to_text(value));
  assert(v.has_value());
  return std::move(*v);
}

}  // namespace platform::json
