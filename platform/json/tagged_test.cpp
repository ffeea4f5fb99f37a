// Tagged values: adjacently tagged (tag and content members) and internally tagged (tag
// beside the alternative's members), and a hand-written codec that tries several shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/test_readers.h"

namespace platform::json {
namespace {

using testing::read_both;
using testing::same_error;

// Its codec is unit, so inside Frequency this alternative has no payload: the tag is written
// alone, and any content read must be null.
struct Daily {
  friend bool operator==(const Daily&, const Daily&) = default;
};
// The unit's name is the one that appears in "expected unit variant Frequency::Daily".
constexpr auto json_declaration(std::type_identity<Daily>) { return unit("Frequency::Daily"); }

struct EveryN {
  std::uint32_t n = 0;
  friend bool operator==(const EveryN&, const EveryN&) = default;
};
// transparent makes the payload the bare u32, which is why 1.5 is refused with "expected u32".
constexpr auto json_declaration(std::type_identity<EveryN>) { return transparent(&EveryN::n); }

struct Delta {
  double value = 0;
  friend bool operator==(const Delta&, const Delta&) = default;
};
constexpr auto json_declaration(std::type_identity<Delta>) { return transparent(&Delta::value); }

// Alternative order must match the name list below: index 0 is "daily", 1 is "every_n_days" and 2
// is "delta".
struct Frequency : std::variant<Daily, EveryN, Delta> {
  using variant::variant;
};
constexpr auto json_declaration(std::type_identity<Frequency>) {
  return adjacently_tagged<Frequency>("Frequency", "mode", "value",
                                      {"daily", "every_n_days", "delta"});
}

// The content may come before the tag, in which case it is read only after the tag is known.
// Unknown members such as "other" are skipped. The object form {"delta": null} also works as a
// tag.
TEST(AdjacentlyTagged, ReadsTagAndContentInEitherOrderOrAsAPair) {
  const std::pair<const char*, Frequency> cases[] = {
      {R"({"mode":"daily"})", Daily{}},
      {R"({"mode":"daily","value":null})", Daily{}},
      {R"({"value":null,"mode":"daily"})", Daily{}},
      {R"({"mode":"every_n_days","value":5})", EveryN{5}},
      {R"({"value":0.16,"mode":"delta","other":[1]})", Delta{0.16}},
      {R"({"mode":{"delta":null},"value":2})", Delta{2}},
      {R"(["delta",0.16])", Delta{0.16}},
      {R"(["daily",null])", Daily{}},
  };
  // Both readers, text and parsed value, must give the same alternative.
  for (const auto& [text, expected] : cases) {
    auto both = read_both<Frequency>(text);
    ASSERT_TRUE(both.text.has_value()) << text << ": " << both.text.error().message();
    EXPECT_EQ(*both.text, expected) << text;
    EXPECT_EQ(both.value.value(), expected) << text;
  }
}

// same_error strips the text reader's position so the two readers' messages can be compared.
TEST(AdjacentlyTagged, RefusalsFollowTheTaggedRules) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"mode":"every_n_days"})", "missing field `value`"},
      {R"({"value":5})", "missing field `mode`"},
      {R"({"mode":"daily","value":1})",
       "invalid type: integer `1`, expected unit variant Frequency::Daily"},
      {R"({"mode":"weekly","value":1})",
       "unknown variant `weekly`, expected one of `daily`, `every_n_days`, `delta`"},
      {R"({"mode":7,"value":1})", "invalid type: integer `7`, expected variant of enum Frequency"},
      {R"({"mode":"every_n_days","value":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"([{"delta":null},0.16])", "invalid type: map, expected variant identifier"},
      {R"(["delta"])", "invalid length 1, expected adjacently tagged enum Frequency"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Frequency"},
      {R"("daily")", "invalid type: string \"daily\", expected adjacently tagged enum Frequency"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(same_error(read_both<Frequency>(text)), message) << text;
  }
  // A repeated tag is caught by the text reader with its position. The column here is the byte
  // just after the second key's colon.
  EXPECT_EQ(from_text<Frequency>(R"({"mode":"daily","mode":"daily"})").error().message(),
            "duplicate field `mode` at line 1 column 23");
  EXPECT_EQ(from_text<Frequency>(R"({"value":1,"mode":"delta","value":2})").error().message(),
            "duplicate field `value` at line 1 column 34");
  // The text reader reaches end_array at the second comma. A value rather than ']' follows it, so
  // "trailing characters" is reported at column 12.
  EXPECT_EQ(from_text<Frequency>(R"(["delta",1,2])").error().message(),
            "trailing characters at line 1 column 12");
  // The value reader counts the array's three elements instead, so it gives a length message.
  EXPECT_EQ(from_value<Frequency>(parse(R"(["delta",1,2])").value()).error().message(),
            "invalid length 3, expected fewer elements in array");
}

TEST(AdjacentlyTagged, WritesTheContentOnlyForAPayload) {
  // A unit alternative is written with its tag only, with no "value" member.
  EXPECT_EQ(to_text(Frequency{Daily{}}), R"({"mode":"daily"})");
  EXPECT_EQ(to_text(Frequency{EveryN{5}}), R"({"mode":"every_n_days","value":5})");
  // Sorting members leaves "mode" before "value", so the output matches the unsorted writer.
  EXPECT_EQ(to_text(Frequency{Delta{0.16}}, {.sort_members = true}),
            R"({"mode":"delta","value":0.16})");
}

struct DteAxis {
  std::vector<std::uint32_t> values;
  friend bool operator==(const DteAxis&, const DteAxis&) = default;
};
constexpr auto json_declaration(std::type_identity<DteAxis>) {
  // The record's name is used in its messages, for example "invalid length 1, expected struct
  // variant Axis::Leg with 2 elements".
  return record<DteAxis>("struct variant Axis::Dte", required("values", &DteAxis::values));
}

struct LegAxis {
  std::uint64_t leg = 0;
  std::vector<double> values;
  friend bool operator==(const LegAxis&, const LegAxis&) = default;
};
constexpr auto json_declaration(std::type_identity<LegAxis>) {
  return record<LegAxis>("struct variant Axis::Leg", required("leg", &LegAxis::leg),
                         required("values", &LegAxis::values));
}

// A record with no members, so {"axis":"none"} and ["none"] both read it.
struct NoAxis {
  friend bool operator==(const NoAxis&, const NoAxis&) = default;
};
constexpr auto json_declaration(std::type_identity<NoAxis>) {
  return record<NoAxis>("struct variant Axis::None");
}

struct Axis : std::variant<DteAxis, LegAxis, NoAxis> {
  using variant::variant;
};
constexpr auto json_declaration(std::type_identity<Axis>) {
  // The tag "axis" sits beside the alternative's own members. The names follow the variant's
  // order: dte, leg, none.
  return internally_tagged<Axis>("Axis", "axis", {"dte", "leg", "none"});
}

// In the object form the tag may appear anywhere, and the chosen record then ignores both it and
// unknown members. In the array form the members follow the tag in declaration order: leg, then
// values.
TEST(InternallyTagged, ReadsTheTagAnywhereBesideTheMembers) {
  const std::pair<const char*, Axis> cases[] = {
      {R"({"axis":"dte","values":[1,2]})", DteAxis{{1, 2}}},
      {R"({"values":[0.5],"leg":1,"axis":"leg","x":0})", LegAxis{1, {0.5}}},
      {R"({"axis":"none"})", NoAxis{}},
      {R"(["leg",1,[2]])", LegAxis{1, {2}}},
      {R"(["none"])", NoAxis{}},
  };
  for (const auto& [text, expected] : cases) {
    auto both = read_both<Axis>(text);
    ASSERT_TRUE(both.text.has_value()) << text << ": " << both.text.error().message();
    EXPECT_EQ(*both.text, expected) << text;
    EXPECT_EQ(both.value.value(), expected) << text;
  }
  // Written as the tag first, then the alternative's members in declaration order.
  EXPECT_EQ(to_text(Axis{LegAxis{1, {0.5, 2}}}), R"({"axis":"leg","leg":1,"values":[0.5,2]})");
  EXPECT_EQ(to_text(Axis{NoAxis{}}), R"({"axis":"none"})");
}

// {"axis":"leg","values":[1]} is refused by the Leg record itself, after the tag has chosen it.
// ["leg",1] counts one element, because the tag is not counted.
TEST(InternallyTagged, RefusalsNameTheTagOrTheVariant) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"values":[1]})", "missing field `axis`"},
      {R"([])", "missing field `axis`"},
      {R"({"axis":"leg","values":[1]})", "missing field `leg`"},
      {R"({"axis":"lag"})", "unknown variant `lag`, expected one of `dte`, `leg`, `none`"},
      {R"({"axis":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"axis":"dte","values":[1.0]})", "invalid type: floating point `1.0`, expected u32"},
      {R"(["leg",1])", "invalid length 1, expected struct variant Axis::Leg with 2 elements"},
      {R"(7)", "invalid type: integer `7`, expected internally tagged enum Axis"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(same_error(read_both<Axis>(text)), message) << text;
  }
  // A duplicate tag fails during the first pass, which only looks for the tag.
  EXPECT_EQ(from_text<Axis>(R"({"axis":"dte","axis":"dte","values":[]})").error().message(),
            "duplicate field `axis` at line 1 column 21");
}

// A value tried as several shapes with the low-level cursor: a signed integer, else a float,
// else a text; null is absent.
struct Scalar {
  // monostate stands for a JSON null.
  std::variant<std::monostate, std::int64_t, double, std::string> v;
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
// Peeks at the kind without consuming anything, then reads with the matching call. Each branch
// must consume exactly one value.
struct ScalarCodec {
  template <class C>
  Status read(C& c, Scalar& out) const {
    auto kind = c.peek();
    if (!kind) return std::unexpected(kind.error());
    switch (*kind) {
      case Kind::Null:
        out.v = std::monostate{};
        // read_null consumes the literal. Setting the value first is harmless, because a failure
        // is returned to the caller.
        return c.read_null();
      case Kind::Number: {
        auto n = c.read_number();
        if (!n) return std::unexpected(n.error());
        // The signed reading is tried first so that integers in the int64 range stay integral.
        // 9223372036854775808 is 2^63, one past the int64 maximum, so it falls through to a
        // double.
        if (auto i = n->as_i64()) {
          out.v = *i;
        } else if (auto d = n->as_f64()) {
          out.v = *d;
        } else {
          // Reached when a number has neither form, as with 1e999, which is too large for a
          // double.
          return std::unexpected(c.fail("number out of range"));
        }
        return {};
      }
      case Kind::String: {
        auto s = c.read_string();
        if (!s) return std::unexpected(s.error());
        // The view may point into the cursor's scratch_ buffer, which the next escaped string
        // overwrites, so it is copied here.
        out.v = std::string(*s);
        return {};
      }
      default:
        // For arrays and objects, unexpected consumes only the opening bracket and names the kind
        // as "sequence" or "map".
        return std::unexpected(c.unexpected("a scalar"));
    }
  }
};
constexpr ScalarCodec json_declaration(std::type_identity<Scalar>) { return {}; }

TEST(CustomCodec, TriesAValueAsSeveralKinds) {
  auto both = read_both<std::vector<Scalar>>(
      R"([null, -5, 9223372036854775807, 9223372036854775808, 1.5, "4500.25"])");
  const std::vector<Scalar> expected = {{std::monostate{}},
                                        {std::int64_t{-5}},
                                        {std::int64_t{9223372036854775807}},
                                        {9223372036854775808.0},
                                        {1.5},
                                        {std::string("4500.25")}};
  EXPECT_EQ(both.text.value(), expected);
  EXPECT_EQ(both.value.value(), expected);
  // An array is refused with the kind it found.
  EXPECT_EQ(same_error(read_both<Scalar>("[1]")), "invalid type: sequence, expected a scalar");
  // The position is after the whole number, byte 5.
  EXPECT_EQ(from_text<Scalar>("1e999").error().message(), "number out of range at line 1 column 5");
}

}  // namespace
}  // namespace platform::json
