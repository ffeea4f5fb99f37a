// How a type is read and written: the one generic reader and writer per type.
//
// A codec is an object with
//   template <class C> Status read(C& cursor, T& out) const;   // C: TextCursor or ValueCursor
//   void write(Writer& writer, const T& value) const;            // optional: read-only types
// `codec<T>` is the codec of T: the built-in ones below, or the one a type declares with a
// function found by argument-dependent lookup in the type's namespace:
//   constexpr auto json_declaration(std::type_identity<MyType>) { return ...; }
// returning a record (record.h), an enumeration (enumeration.h), a tagged value
// (tagged.h), or any hand-written codec object. Declaring a type once gives it both
// directions.
//
// Built in: bool; integers of every width (whole JSON numbers within the width, see
// number.h); double (any number); std::string; std::optional<T> (null is absent);
// std::vector<T> (an array); Value (any JSON; objects keep the last of a repeated member).
//
// `read` requires `out` to hold a default-constructed value (the entry points and the
// built-in containers give it one): members a document leaves out keep those defaults.
// Reading stops at the first error; what was read of `out` by then is unspecified.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/json/error.h"
#include "platform/json/number.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace platform::json {

template <class T>
struct Builtin;  // the codecs of the built-in types, below

template <class T>
constexpr auto make_codec() {
  if constexpr (requires { json_declaration(std::type_identity<T>{}); }) {
    return json_declaration(std::type_identity<T>{});
  } else {
    return Builtin<T>{};
  }
}

template <class T>
inline constexpr auto codec = make_codec<T>();

// Reads or writes through the codec of T; for hand-written codecs that hold other types.
template <class C, class T>
Status read(C& cursor, T& out) {
  return codec<T>.read(cursor, out);
}
template <class T>
void write(Writer& writer, const T& value) {
  codec<T>.write(writer, value);
}

// Reads a value that may come as an object or as an array (records and tagged values):
// on_object for an object, on_array after the array's opening bracket, and the type error
// naming `expected` for any other kind.
template <class C, class OnObject, class OnArray>
Status read_object_or_array(C& c, std::string_view expected, OnObject on_object, OnArray on_array) {
  auto kind = c.peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == Kind::Object) return on_object();
  if (*kind != Kind::Array) return std::unexpected(c.unexpected(expected));
  if (auto s = c.begin_array(); !s) return s;
  return on_array();
}

template <>
struct Builtin<bool> {
  template <class C>
  Status read(C& c, bool& out) const {
    auto b = c.read_bool();
    if (!b) return std::unexpected(b.error());
    out = *b;
    return {};
  }
  void write(Writer& w, bool v) const { w.boolean(v); }
};

template <class T>
requires(std::integral<T> || std::same_as<T, double>) && (!std::same_as<T, bool>)struct Builtin<T> {
  template <class C>
  Status read(C& c, T& out) const {
    auto n = c.read_number(number_type_name<T>());
    if (!n) return std::unexpected(n.error());
    auto v = n->template to<T>();
    if (!v) return std::unexpected(c.fail(std::move(v.error())));
    out = *v;
    return {};
  }
  void write(Writer& w, T v) const {
    if constexpr (std::same_as<T, double>) {
      w.number(v);
    } else {
      w.integer(v);
    }
  }
};

// Reads an array of numbers as 64-bit floats, element by element with the double codec:
// element i goes to out[i] while i < out.size(), later ones are read and checked but not
// kept. Answers the number of elements. What every cursor's read_numbers does.
template <class C>
std::expected<std::size_t, Error> read_numbers_in_order(C& c, std::span<double> out,
                                                        std::string_view expected) {
  if (auto s = c.begin_array(expected); !s) return std::unexpected(s.error());
  std::size_t count = 0;
  while (true) {
    auto more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return count;
    double value = 0;
    if (auto s = Builtin<double>{}.read(c, value); !s) return std::unexpected(s.error());
    if (count < out.size()) out[count] = value;
    ++count;
  }
}

template <>
struct Builtin<std::string> {
  template <class C>
  Status read(C& c, std::string& out) const {
    auto s = c.read_string();
    if (!s) return std::unexpected(s.error());
    out.assign(s->data(), s->size());
    return {};
  }
  void write(Writer& w, const std::string& v) const { w.string(v); }
};

template <class T>
struct Builtin<std::optional<T>> {
  template <class C>
  Status read(C& c, std::optional<T>& out) const {
    auto kind = c.peek();
    if (!kind) return std::unexpected(kind.error());
    if (*kind == Kind::Null) {
      out.reset();
      return c.read_null();
    }
    return codec<T>.read(c, out.emplace());
  }
  void write(Writer& w, const std::optional<T>& v) const {
    if (v) {
      codec<T>.write(w, *v);
    } else {
      w.null();
    }
  }
};

template <class T>
struct Builtin<std::vector<T>> {
  template <class C>
  Status read(C& c, std::vector<T>& out) const {
    if (auto s = c.begin_array(); !s) return s;
    out.clear();
    // A cursor that can tell how many elements the rest of its text holds lets the list
    // take its room once, after a sample, instead of moving every element as it grows.
    constexpr std::size_t kSample = 64;
    const auto start = c.mark();
    while (true) {
      auto more = c.next_element();
      if (!more) return std::unexpected(more.error());
      if (!*more) return {};
      if (auto s = codec<T>.read(c, out.emplace_back()); !s) return s;
      if constexpr (requires { c.elements_ahead(start, kSample, sizeof(T)); }) {
        if (out.size() == kSample) {
          out.reserve(kSample + c.elements_ahead(start, kSample, sizeof(T)));
        }
      }
    }
  }
  void write(Writer& w, const std::vector<T>& v) const {
    w.begin_array();
    for (const T& item : v) codec<T>.write(w, item);
    w.end_array();
  }
};

template <>
struct Builtin<Value> {
  template <class C>
  Status read(C& c, Value& out) const {
    auto kind = c.peek();
    if (!kind) return std::unexpected(kind.error());
    switch (*kind) {
      case Kind::Null:
        out = Value();
        return c.read_null();
      case Kind::Bool: {
        auto b = c.read_bool();
        if (!b) return std::unexpected(b.error());
        out = Value(*b);
        return {};
      }
      case Kind::Number: {
        auto n = c.read_number();
        if (!n) return std::unexpected(n.error());
        // A Value owns its numbers: keep the value, not the borrowed lexeme.
        switch (n->number_class()) {
          case NumberClass::Unsigned:
            out = Value(Number::from_unsigned(*n->as_u64()));
            break;
          case NumberClass::Negative:
            out = Value(Number::from_negative(*n->as_i64()));
            break;
          case NumberClass::Float: {
            auto d = n->as_f64();
            if (!d) return std::unexpected(c.fail("number out of range"));
            out = Value(Number::from_double(*d));
          }
        }
        return {};
      }
      case Kind::String: {
        auto s = c.read_string();
        if (!s) return std::unexpected(s.error());
        out = Value(std::string(*s));
        return {};
      }
      case Kind::Array: {
        Value::Array items;
        if (auto s = Builtin<std::vector<Value>>{}.read(c, items); !s) return s;
        out = Value(std::move(items));
        return {};
      }
      case Kind::Object: {
        if (auto s = c.begin_object(); !s) return s;
        std::vector<Member> members;
        std::string_view name;
        while (true) {
          auto more = c.next_member(name);
          if (!more) return std::unexpected(more.error());
          if (!*more) break;
          Member& m = members.emplace_back(Member{std::string(name), Value()});
          if (auto s = read(c, m.value); !s) return s;
        }
        out = Value::object(std::move(members));
        return {};
      }
    }
    return {};
  }

  void write(Writer& w, const Value& v) const {
    switch (v.kind()) {
      case Kind::Null:
        w.null();
        break;
      case Kind::Bool:
        w.boolean(v.as_bool());
        break;
      case Kind::Number:
        w.number(v.as_number());
        break;
      case Kind::String:
        w.string(v.as_string());
        break;
      case Kind::Array:
        w.begin_array();
        for (const Value& item : v.as_array()) write(w, item);
        w.end_array();
        break;
      case Kind::Object:
        w.begin_object();
        for (const Member& m : v.as_object()) {
          w.key(m.name);
          write(w, m.value);
        }
        w.end_object();
        break;
    }
  }
};

}  // namespace platform::json
