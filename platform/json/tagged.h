// Tagged values: a type derived from std::variant whose alternatives are named by a tag.
//
//   struct StrikeSelector : std::variant<Delta, OffsetPct, Absolute> { using variant::variant; };
//   constexpr auto json_declaration(std::type_identity<StrikeSelector>) {
//     return platform::json::adjacently_tagged<StrikeSelector>(
//         "StrikeSelector", "mode", "value", {"delta", "offset_pct", "absolute"});
//   }
//
// The names are given in the order of the variant's alternatives. An alternative whose
// codec is unit(...) has no payload; transparent(&A::m) makes an alternative's payload its
// one member, written bare.
//
// Adjacently tagged ({"mode": "delta", "value": 0.16}): read from an object with the tag
// and content members in either order (others ignored; either given twice is "duplicate
// field"); the tag is a variant name in either form of enumeration.h (a value of another
// kind: "expected variant of enum StrikeSelector"); no tag is "missing field `mode`"; no
// content is "missing field `value`" except for a unit alternative, whose content, when
// given, must be null ("expected unit variant EntryFrequency::Daily"). Or read from an
// array [tag, content], the tag a string ("expected variant identifier"), shorter arrays
// "invalid length 1, expected adjacently tagged enum StrikeSelector". Any other kind:
// "expected adjacently tagged enum StrikeSelector". Written as {"mode": name, "value":
// payload}, without the content member for a unit alternative.
//
// Internally tagged ({"axis": "leg_strike", "leg": 0, "values": [...]}): every alternative
// is a record (record.h) whose members sit beside the tag. Read from an object holding the
// tag anywhere (a string: "expected variant identifier"; missing or given twice as above),
// the alternative's members then read as that record reads an object; or from an array
// [tag, members...] with the members in declaration order, whose lengths are counted
// without the tag ("invalid length 1, expected struct variant SweepAxis::LegStrike with 2
// elements"; an empty array is "missing field `axis`"). Any other kind: "expected
// internally tagged enum SweepAxis". Written as the tag, then the alternative's members.
//
// `name` is the bare type name ("StrikeSelector"); the messages build the rest.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/json/codec.h"
#include "platform/json/enumeration.h"

namespace platform::json {

// The codec of an alternative without payload; `name` as in "EntryFrequency::Daily".
// Outside a tagged value it reads and writes null.
struct Unit {
  std::string_view name;

  template <class C, class A>
  Status read(C& c, A&) const {
    return c.read_null("unit variant " + std::string(name));
  }
  template <class A>
  void write(Writer& w, const A&) const {
    w.null();
  }
};

constexpr Unit unit(std::string_view name) { return Unit{name}; }

// The codec of a struct that travels as its one member.
template <class T, class M>
struct Transparent {
  M T::*member;

  template <class C>
  Status read(C& c, T& out) const {
    return codec<M>.read(c, out.*member);
  }
  void write(Writer& w, const T& v) const { codec<M>.write(w, v.*member); }
};

template <class T, class M>
constexpr Transparent<T, M> transparent(M T::*member) {
  return {member};
}

namespace detail {

template <class... A>
std::variant<A...> variant_base(const std::variant<A...>&);

template <class T>
using VariantOf = decltype(variant_base(std::declval<const T&>()));

template <class A>
constexpr bool is_unit = std::is_same_v<std::remove_cvref_t<decltype(codec<A>)>, Unit>;

// Calls f(std::integral_constant<size_t, I>) for the runtime index i.
template <std::size_t N, class F>
Status with_index(std::size_t i, F&& f) {
  return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
    Status s;
    ((i == Is ? (s = f(std::integral_constant<std::size_t, Is>{}), true) : false) || ...);
    return s;
  }
  (std::make_index_sequence<N>{});
}

}  // namespace detail

template <class T, std::size_t N>
struct AdjacentlyTagged {
  using V = detail::VariantOf<T>;
  static_assert(std::variant_size_v<V> == N, "one name per alternative");

  std::string_view name, tag, content;
  std::array<std::string_view, N> names;

  template <class C>
  Status read(C& c, T& out) const {
    return read_object_or_array(
        c, expected(), [&] { return read_object(c, out); }, [&] { return read_array(c, out); });
  }

  void write(Writer& w, const T& v) const {
    w.begin_object();
    w.key(tag);
    w.string(names[v.index()]);
    std::visit(
        [&]<class A>(const A& alternative) {
          if constexpr (!detail::is_unit<A>) {
            w.key(content);
            codec<A>.write(w, alternative);
          }
        },
        static_cast<const V&>(v));
    w.end_object();
  }

 private:
  std::string expected() const { return "adjacently tagged enum " + std::string(name); }

  template <class C>
  Status read_payload(C& c, std::size_t i, T& out) const {
    return detail::with_index<N>(i, [&](auto index) -> Status {
      auto& alternative = out.template emplace<index()>();
      return codec<std::variant_alternative_t<index(), V>>.read(c, alternative);
    });
  }

  template <class C>
  Status read_object(C& c, T& out) const {
    if (auto s = c.begin_object(); !s) return s;
    std::optional<std::size_t> variant;
    std::optional<typename C::Mark> pending;  // content met before the tag
    bool has_content = false;
    std::string_view key;
    while (true) {
      auto more = c.next_member(key);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      if (key == tag) {
        if (variant) return std::unexpected(c.fail(duplicate_field(tag)));
        auto i = read_variant_name(c, names, "variant of enum " + std::string(name));
        if (!i) return std::unexpected(i.error());
        variant = *i;
      } else if (key == content) {
        if (has_content) return std::unexpected(c.fail(duplicate_field(content)));
        has_content = true;
        if (variant) {
          if (auto s = read_payload(c, *variant, out); !s) return s;
        } else {
          pending = c.mark();
          if (auto s = c.skip(); !s) return s;
        }
      } else if (auto s = c.skip(); !s) {
        return s;
      }
    }
    if (!variant) return std::unexpected(c.fail(missing_field(tag)));
    if (pending) {
      auto after = c.mark();
      c.rewind(*pending);
      if (auto s = read_payload(c, *variant, out); !s) return s;
      c.rewind(after);
    } else if (!has_content) {
      return detail::with_index<N>(*variant, [&](auto index) -> Status {
        if constexpr (!detail::is_unit<std::variant_alternative_t<index(), V>>) {
          return std::unexpected(c.fail(missing_field(content)));
        }
        out.template emplace<index()>();
        return {};
      });
    }
    return {};
  }

  // After the opening bracket.
  template <class C>
  Status read_array(C& c, T& out) const {
    auto more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(c.fail(invalid_length(0, expected())));
    auto i = read_variant_identifier(c, names);
    if (!i) return std::unexpected(i.error());
    more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(c.fail(invalid_length(1, expected())));
    if (auto s = read_payload(c, *i, out); !s) return s;
    return c.end_array();
  }
};

template <class T, std::size_t N>
constexpr AdjacentlyTagged<T, N> adjacently_tagged(std::string_view name, std::string_view tag,
                                                   std::string_view content,
                                                   const std::string_view (&names)[N]) {
  AdjacentlyTagged<T, N> t{name, tag, content, {}};
  for (std::size_t i = 0; i < N; ++i) t.names[i] = names[i];
  return t;
}

template <class T, std::size_t N>
struct InternallyTagged {
  using V = detail::VariantOf<T>;
  static_assert(std::variant_size_v<V> == N, "one name per alternative");

  std::string_view name, tag;
  std::array<std::string_view, N> names;

  template <class C>
  Status read(C& c, T& out) const {
    return read_object_or_array(
        c, "internally tagged enum " + std::string(name), [&] { return read_object(c, out); },
        [&] { return read_array(c, out); });
  }

  void write(Writer& w, const T& v) const {
    w.begin_object();
    w.key(tag);
    w.string(names[v.index()]);
    std::visit([&]<class A>(const A& alternative) { codec<A>.write_members(w, alternative); },
               static_cast<const V&>(v));
    w.end_object();
  }

 private:
  template <class C>
  Status read_object(C& c, T& out) const {
    // Find the tag first, then read the object again as the alternative's record (which
    // ignores the tag as a member it does not declare).
    auto start = c.mark();
    if (auto s = c.begin_object(); !s) return s;
    std::optional<std::size_t> variant;
    std::string_view key;
    while (true) {
      auto more = c.next_member(key);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      if (key == tag) {
        if (variant) return std::unexpected(c.fail(duplicate_field(tag)));
        auto i = read_variant_identifier(c, names);
        if (!i) return std::unexpected(i.error());
        variant = *i;
      } else if (auto s = c.skip(); !s) {
        return s;
      }
    }
    if (!variant) return std::unexpected(c.fail(missing_field(tag)));
    c.rewind(start);
    return detail::with_index<N>(*variant, [&](auto index) -> Status {
      auto& alternative = out.template emplace<index()>();
      return codec<std::variant_alternative_t<index(), V>>.read_object(c, alternative);
    });
  }

  // After the opening bracket.
  template <class C>
  Status read_array(C& c, T& out) const {
    auto more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(c.fail(missing_field(tag)));
    auto i = read_variant_identifier(c, names);
    if (!i) return std::unexpected(i.error());
    return detail::with_index<N>(*i, [&](auto index) -> Status {
      auto& alternative = out.template emplace<index()>();
      return codec<std::variant_alternative_t<index(), V>>.read_array_body(c, alternative);
    });
  }
};

template <class T, std::size_t N>
constexpr InternallyTagged<T, N> internally_tagged(std::string_view name, std::string_view tag,
                                                   const std::string_view (&names)[N]) {
  InternallyTagged<T, N> t{name, tag, {}};
  for (std::size_t i = 0; i < N; ++i) t.names[i] = names[i];
  return t;
}

}  // namespace platform::json
