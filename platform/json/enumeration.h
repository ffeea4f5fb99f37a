// Enumerations without payload, declared by a table of (value, name):
//
//   constexpr auto json_declaration(std::type_identity<OptionType>) {
//     return platform::json::enumeration<OptionType>(
//         "enum OptionType", {{OptionType::Call, "call"}, {OptionType::Put, "put"}});
//   }
//
// Read from the value's name as a string, or from an object with exactly one member named
// by the value and holding null ({"put": null}); names are compared exactly. Errors:
// "unknown variant `PUT`, expected `call` or `put`" (names listed in table order),
// "invalid type: integer `1`, expected unit" for a member that is not null,
// "invalid value: map, expected map with a single key" for an object with no member or
// more than one, and "invalid type: ..., expected enum OptionType" for any other kind.
// Written as the name. The table order is the order of the names in messages.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "platform/json/codec.h"

namespace platform::json {

// The position of `name` in `names`, or "unknown variant" (via the cursor, for position).
template <class C>
std::expected<std::size_t, Error> variant_index(C& c, std::string_view name,
                                                std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::unexpected(c.fail(unknown_variant(name, names)));
}

// Reads a variant name in either accepted form (see above); `expected` names what a value
// of another kind was expected to be.
template <class C>
std::expected<std::size_t, Error> read_variant_name(C& c, std::span<const std::string_view> names,
                                                    std::string_view expected) {
  auto kind = c.peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == Kind::String) {
    auto s = c.read_string();
    if (!s) return std::unexpected(s.error());
    return variant_index(c, *s, names);
  }
  if (*kind != Kind::Object) return std::unexpected(c.unexpected(expected));
  if (auto s = c.begin_object(); !s) return std::unexpected(s.error());
  auto single_key = [&] { return c.fail(invalid_value("map", "map with a single key")); };
  std::string_view key;
  auto more = c.next_member(key);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::unexpected(single_key());
  auto index = variant_index(c, key, names);
  if (!index) return index;
  if (auto s = c.read_null(); !s) return std::unexpected(s.error());
  more = c.next_member(key);
  if (!more) return std::unexpected(more.error());
  if (*more) return std::unexpected(single_key());
  return index;
}

// Reads a variant name that must be a string ("expected variant identifier" otherwise).
template <class C>
std::expected<std::size_t, Error> read_variant_identifier(C& c,
                                                          std::span<const std::string_view> names) {
  auto s = c.read_string("variant identifier");
  if (!s) return std::unexpected(s.error());
  return variant_index(c, *s, names);
}

template <class E, std::size_t N>
struct Enumeration {
  std::string_view name;  // "enum OptionType"
  std::array<E, N> values;
  std::array<std::string_view, N> names;

  template <class C>
  Status read(C& c, E& out) const {
    auto i = read_variant_name(c, names, name);
    if (!i) return std::unexpected(i.error());
    out = values[*i];
    return {};
  }

  void write(Writer& w, E v) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (values[i] == v) return w.string(names[i]);
    }
    assert(false && "enumeration value missing from its table");
    w.null();
  }
};

template <class E, std::size_t N>
constexpr Enumeration<E, N> enumeration(std::string_view name,
                                        const std::pair<E, std::string_view> (&table)[N]) {
  Enumeration<E, N> e{name, {}, {}};
  for (std::size_t i = 0; i < N; ++i) {
    e.values[i] = table[i].first;
    e.names[i] = table[i].second;
  }
  return e;
}

}  // namespace platform::json
