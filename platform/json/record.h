// Records: a struct declared once by its members gets its JSON reader and writer.
//
//   constexpr auto json_declaration(std::type_identity<LegSpec>) {
//     using namespace platform::json;
//     return record<LegSpec>("struct LegSpec",
//                            required("option_type", &LegSpec::option_type), ...,
//                            optional("dte_override", &LegSpec::dte_override));
//   }
//
// Members are
//   required(name, &T::m)  : must be present; null only where the member's type takes it;
//   optional(name, &T::m)  : a std::optional; null or missing is absent; written as null;
//   defaulted(name, &T::m) : missing keeps the member's default (from T's default
//                            constructor); null is an error like for required.
// Each takes an optional last argument, a codec for that member (codec.h), for a member
// read or written by a custom function; by default the member type's own codec is used.
//
// Reading: from an object by member name in any order ("duplicate field `x`" for a member
// given twice, undeclared members ignored, "missing field `x`" for the first missing
// required member in declaration order once the object is read); or from an array of the
// members' values in declaration order, every position present except a trailing run of
// defaulted members ("invalid length 4, expected struct BacktestConfig with 6 elements");
// any other kind is "invalid type: ..., expected <name>". `name` is the record's name in
// messages, as "struct StrategySpec". Writing: an object with every member in declaration
// order (absent optional members as null).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/json/codec.h"

namespace platform::json {

enum class Presence : std::uint8_t { Required, Optional, Defaulted };

// The codec of the member's own type.
template <class M>
struct OwnCodec {
  template <class C>
  Status read(C& c, M& out) const {
    return codec<M>.read(c, out);
  }
  void write(Writer& w, const M& v) const { codec<M>.write(w, v); }
};

template <class T, class M, class Codec>
struct Field {
  std::string_view name;
  M T::*member;
  Presence presence;
  Codec member_codec;
};

template <class T, class M, class Codec = OwnCodec<M>>
constexpr Field<T, M, Codec> required(std::string_view name, M T::*member, Codec c = {}) {
  return {name, member, Presence::Required, c};
}

template <class T, class M, class Codec = OwnCodec<std::optional<M>>>
constexpr Field<T, std::optional<M>, Codec> optional(std::string_view name,
                                                     std::optional<M> T::*member, Codec c = {}) {
  return {name, member, Presence::Optional, c};
}

template <class T, class M, class Codec = OwnCodec<M>>
constexpr Field<T, M, Codec> defaulted(std::string_view name, M T::*member, Codec c = {}) {
  return {name, member, Presence::Defaulted, c};
}

template <class T, class... Fields>
class Record {
 public:
  static_assert(sizeof...(Fields) <= 64, "a record has at most 64 members");
  static constexpr std::size_t kCount = sizeof...(Fields);

  constexpr Record(std::string_view name, Fields... fields)
      : name_(name), fields_(fields...), names_{fields.name...} {
    min_length_ = kCount;
    const Presence presences[] = {fields.presence..., Presence::Required};
    while (min_length_ > 0 && presences[min_length_ - 1] == Presence::Defaulted) --min_length_;
  }

  std::string_view name() const { return name_; }

  template <class C>
  Status read(C& c, T& out) const {
    return read_object_or_array(
        c, name_, [&] { return read_object(c, out); }, [&] { return read_array_body(c, out); });
  }

  // REQUIRES: the next value is an object.
  template <class C>
  Status read_object(C& c, T& out) const {
    if (auto s = c.begin_object(name_); !s) return s;
    std::uint64_t seen = 0;
    std::size_t hint = 0;
    std::string_view key;
    while (true) {
      auto more = c.next_member(key);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      std::size_t i = find(key, hint);
      if (i == kCount) {
        if (auto s = c.skip(); !s) return s;
        continue;
      }
      if (seen & (std::uint64_t{1} << i))
        return std::unexpected(c.fail(duplicate_field(names_[i])));
      seen |= std::uint64_t{1} << i;
      hint = i + 1;
      if (auto s = read_field(c, i, out); !s) return s;
    }
    return finish_missing(c, seen, out);
  }

  // Reads the members' values from an array whose opening bracket the cursor has taken, up
  // to and including its end.
  template <class C>
  Status read_array_body(C& c, T& out) const {
    for (std::size_t i = 0; i < kCount; ++i) {
      auto more = c.next_element();
      if (!more) return std::unexpected(more.error());
      if (!*more) {
        if (i >= min_length_) return {};
        return std::unexpected(c.fail(invalid_length(i, with_elements())));
      }
      if (auto s = read_field(c, i, out); !s) return s;
    }
    return c.end_array();
  }

  void write(Writer& w, const T& v) const {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }

  // The members alone, for a writer that adds members of its own (a tag).
  void write_members(Writer& w, const T& v) const {
    std::apply(
        [&](const auto&... f) { ((w.key(f.name), f.member_codec.write(w, v.*f.member)), ...); },
        fields_);
  }

 private:
  std::string with_elements() const {
    return std::string(name_) + " with " + std::to_string(kCount) + " elements";
  }

  std::size_t find(std::string_view key, std::size_t hint) const {
    // Documents usually give members in declaration order: try the next one first.
    if (hint < kCount && same_name(names_[hint], key)) return hint;
    for (std::size_t i = 0; i < kCount; ++i) {
      if (same_name(names_[i], key)) return i;
    }
    return kCount;
  }

  // Member names are short: an inline loop beats a call to memcmp.
  static bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  template <class C>
  Status read_field(C& c, std::size_t i, T& out) const {
    return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
      Status s;
      (void)((i == Is ? (s = read_one(c, std::get<Is>(fields_), out), true) : false) || ...);
      return s;
    }
    (std::index_sequence_for<Fields...>{});
  }

  template <class C, class F>
  static Status read_one(C& c, const F& f, T& out) {
    return f.member_codec.read(c, out.*f.member);
  }

  template <class C>
  Status finish_missing(C& c, std::uint64_t seen, T& out) const {
    return [&]<std::size_t... Is>(std::index_sequence<Is...>)->Status {
      Status s;
      auto check = [&](const auto& f, std::size_t i) {
        if (seen & (std::uint64_t{1} << i)) return true;
        if (f.presence == Presence::Required) {
          s = std::unexpected(c.fail(missing_field(f.name)));
          return false;
        }
        if constexpr (requires { (out.*f.member).reset(); }) {
          if (f.presence == Presence::Optional) (out.*f.member).reset();
        }
        return true;
      };
      (void)check;
      (void)(check(std::get<Is>(fields_), Is) && ...);
      return s;
    }
    (std::index_sequence_for<Fields...>{});
  }

  std::string_view name_;
  std::tuple<Fields...> fields_;
  std::array<std::string_view, kCount> names_;
  std::size_t min_length_ = 0;
};

template <class T, class... Fields>
constexpr Record<T, Fields...> record(std::string_view name, Fields... fields) {
  return Record<T, Fields...>(name, fields...);
}

}  // namespace platform::json
