// Records and enumerations declared once: both forms, defaults, refusals, and the two
// readers agreeing (but for positions, repeated members and visiting order).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/test_readers.h"
#include "platform/unicode/text.h"

namespace platform::json {
namespace {

using testing::read_both;
using testing::same_error;

// With two names, the unknown-variant message reads "`long` or `short`". Model's three names give
// "one of ..." instead.
enum class Side : std::uint8_t { Long, Short };
constexpr auto json_declaration(std::type_identity<Side>) {
  return enumeration<Side>("enum Side", {{Side::Long, "long"}, {Side::Short, "short"}});
}

enum class Model : std::uint8_t { Index, Equity, Cash };
constexpr auto json_declaration(std::type_identity<Model>) {
  return enumeration<Model>(
      "enum Model", {{Model::Index, "index"}, {Model::Equity, "equity"}, {Model::Cash, "cash"}});
}

// These initialisers are what a missing defaulted member keeps. settlement is the only trailing
// defaulted member, so the array form may stop after two elements.
struct Config {
  double capital = 100;
  Model model = Model::Index;
  std::string settlement = "pm";
  friend bool operator==(const Config&, const Config&) = default;
};
constexpr auto json_declaration(std::type_identity<Config>) {
  return record<Config>("struct Config", required("capital", &Config::capital),
                        required("model", &Config::model),
                        defaulted("settlement", &Config::settlement));
}

// dte is optional, not defaulted. So the array form still needs all three positions, with null for
// an absent value.
struct Leg {
  Side side = Side::Long;
  std::uint32_t quantity = 0;
  std::optional<std::uint32_t> dte;
  friend bool operator==(const Leg&, const Leg&) = default;
};
constexpr auto json_declaration(std::type_identity<Leg>) {
  return record<Leg>("struct Leg", required("side", &Leg::side),
                     required("quantity", &Leg::quantity), optional("dte", &Leg::dte));
}

// config is defaulted, so an object or array without it leaves a Config{}.
struct Plan {
  std::string name;
  std::vector<Leg> legs;
  Config config;
  friend bool operator==(const Plan&, const Plan&) = default;
};
constexpr auto json_declaration(std::type_identity<Plan>) {
  return record<Plan>("struct Plan", required("name", &Plan::name), required("legs", &Plan::legs),
                      defaulted("config", &Plan::config));
}

// The three texts give the same Plan in different ways. The second puts members out of order and
// nests an undeclared "extra" member that is skipped whole. It also writes an enum as the
// single-key map {"cash":null}, uses 5.0 for a double, gives a leg as an array, and uses a null
// dte. The third text is all arrays.
TEST(Record, ReadsMembersInAnyOrderIgnoringUndeclaredOnes) {
  const Plan expected{
      "p", {{Side::Short, 2, 30}, {Side::Long, 1, std::nullopt}}, {5, Model::Cash, "am"}};
  for (
      const char* text : {
          R"({"name":"p","legs":[{"side":"short","quantity":2,"dte":30},{"side":"long","quantity":1}],
               "config":{"capital":5,"model":"cash","settlement":"am"}})",
          R"({"extra":{"deep":[1,{"x":null}]},"config":{"settlement":"am","model":{"cash":null},
               "capital":5.0},"legs":[["short",2,30],{"dte":null,"quantity":1,"side":"long"}],"name":"p"})",
          R"(["p",[["short",2,30],["long",1,null]],[5,"cash","am"]])",
      }) {
    auto both = read_both<Plan>(text);
    ASSERT_TRUE(both.text.has_value()) << both.text.error().message();
    ASSERT_TRUE(both.value.has_value()) << both.value.error().message();
    EXPECT_EQ(*both.text, expected);
    EXPECT_EQ(*both.value, expected);
  }
}

TEST(Record, DefaultedMembersMayBeMissingButNotNull) {
  // Missing config takes the default.
  auto both = read_both<Plan>(R"({"name":"p","legs":[]})");
  EXPECT_EQ(both.text.value().config, Config{});
  EXPECT_EQ(both.value.value().config, Config{});
  // [7,"equity"] has two elements, which meets the minimum of 2 because only the trailing
  // settlement may be left out.
  EXPECT_EQ(read_both<Config>("[7,\"equity\"]").value.value(), (Config{7, Model::Equity, "pm"}));
  EXPECT_EQ(read_both<Plan>(R"(["p",[]])").text.value().config, Config{});

  // Defaulted covers only a missing member. A null goes to the member's own codec and is refused
  // there.
  EXPECT_EQ(same_error(read_both<Plan>(R"({"name":"p","legs":[],"config":null})")),
            "invalid type: null, expected struct Config");
  EXPECT_EQ(same_error(read_both<Config>(R"({"capital":1,"model":"cash","settlement":null})")),
            "invalid type: null, expected a string");
}

TEST(Record, RefusalsNameTheRecordAndTheFirstProblem) {
  struct Case {
    const char* text;
    const char* message;  // both readers
  } cases[] = {
      {R"({"quantity":1})", "missing field `side`"},
      {R"({"side":"long"})", "missing field `quantity`"},
      {R"(["long"])", "invalid length 1, expected struct Leg with 3 elements"},
      {R"(["long",1])", "invalid length 2, expected struct Leg with 3 elements"},  // optional too
      {R"("x")", "invalid type: string \"x\", expected struct Leg"},
      {R"(null)", "invalid type: null, expected struct Leg"},
      {R"(true)", "invalid type: boolean `true`, expected struct Leg"},
      {R"({"side":"SHORT","quantity":1})", "unknown variant `SHORT`, expected `long` or `short`"},
      {R"({"side":{"short":1},"quantity":1})", "invalid type: integer `1`, expected unit"},
      {R"({"side":{},"quantity":1})", "invalid value: map, expected map with a single key"},
      {R"({"side":{"short":null,"long":null},"quantity":1})",
       "invalid value: map, expected map with a single key"},
      {R"({"side":5,"quantity":1})", "invalid type: integer `5`, expected enum Side"},
      {R"({"side":"long","quantity":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"side":"long","quantity":1,"dte":-1})", "invalid value: integer `-1`, expected u32"},
  };
  // Each case must give the same message from both readers.
  for (const Case& c : cases) EXPECT_EQ(same_error(read_both<Leg>(c.text)), c.message) << c.text;
  EXPECT_EQ(same_error(read_both<Config>(R"({"capital":1,"model":"Cash"})")),
            "unknown variant `Cash`, expected one of `index`, `equity`, `cash`");
  // The minimum for Config is 2, but the message names the full count of 3.
  EXPECT_EQ(same_error(read_both<Config>(R"([1])")),
            "invalid length 1, expected struct Config with 3 elements");
}

// A message quotes a short input whole and a long one by its first code points: a 64 MiB
// string in a user's file must not come back as a 64 MiB message.
TEST(Record, RefusalsQuoteABoundedPieceOfTheInput) {
  // A string of exactly kQuotedCodePoints is quoted whole. One character more cuts it to the limit
  // and adds an ellipsis.
  const std::string limit(platform::unicode::kQuotedCodePoints, 'a');
  const std::string cut = limit + "\u2026";
  // The cut counts code points, not bytes, so the expected quote keeps 2 * kQuotedCodePoints bytes
  // of "é".
  std::string accents;  // two bytes a code point, one past the limit
  for (std::size_t i = 0; i <= platform::unicode::kQuotedCodePoints; ++i) accents += "\u00e9";
  const std::string huge(1 << 20, 'z');  // far past any quote, yet quick to read
  const struct {
    std::string text;
    std::string message;  // both readers
  } cases[] = {
      {"\"" + limit + "\"", "invalid type: string \"" + limit + "\", expected struct Leg"},
      {"\"" + limit + "b\"", "invalid type: string \"" + cut + "\", expected struct Leg"},
      {"\"" + accents + "\"",
       "invalid type: string \"" + accents.substr(0, 2 * platform::unicode::kQuotedCodePoints) +
           "\u2026\", expected struct Leg"},
      // Escapes are written after the cut: the quote never ends half an escape.
      {"\"" + limit + "\\n\"", "invalid type: string \"" + cut + "\", expected struct Leg"},
      {"\"" + std::string(platform::unicode::kQuotedCodePoints - 1, 'a') + "\\n\\n\"",
       "invalid type: string \"" + std::string(platform::unicode::kQuotedCodePoints - 1, 'a') +
           "\\n\u2026\", expected struct Leg"},
      {"\"" + huge + "\"",
       "invalid type: string \"" + std::string(platform::unicode::kQuotedCodePoints, 'z') +
           "\u2026\", expected struct Leg"},
      {R"({"quantity":1,"side":")" + huge + "\"}",
       "unknown variant `" + std::string(platform::unicode::kQuotedCodePoints, 'z') +
           "\u2026`, expected `long` or `short`"},
  };
  // Only the first 40 characters of the input are printed on failure, which keeps the 1 MiB cases
  // short.
  for (const auto& c : cases) {
    EXPECT_EQ(same_error(read_both<Leg>(c.text)), c.message) << c.text.substr(0, 40);
  }
}

// Positions fall on a token's last character. "missing field" is found only after the whole
// object, at the closing brace (column 14). "duplicate field" lands on the colon after the
// repeated key (column 22). The bad variant is reported at its closing quote.
TEST(Record, TextPositionsPointAtTheOffendingToken) {
  EXPECT_EQ(from_text<Leg>(R"({"quantity":1})").error().message(),
            "missing field `side` at line 1 column 14");
  EXPECT_EQ(from_text<Leg>(R"({"side":"long","side":"long","quantity":1})").error().message(),
            "duplicate field `side` at line 1 column 22");
  EXPECT_EQ(from_text<Leg>(R"({"side":"lung","quantity":1})").error().message(),
            "unknown variant `lung`, expected `long` or `short` at line 1 column 14");
  EXPECT_EQ(from_text<std::vector<Leg>>("[\n  \"x\"\n]").error().message(),
            "invalid type: string \"x\", expected struct Leg at line 2 column 5");
}

TEST(Record, ReadersDifferOnlyWhereAParsedValueMust) {
  // Extra elements: the text reader stops at the first one.
  auto extra = read_both<Leg>(R"(["long",1,null,7,8])");
  // The text reader fills the three members and then expects the end of the array. Its position,
  // column 16, is the 7.
  EXPECT_EQ(extra.text.error().message(), "trailing characters at line 1 column 16");
  EXPECT_EQ(extra.value.error().message(), "invalid length 5, expected fewer elements in array");
  // A repeated member never reaches the value reader: its Value kept the last one.
  auto twice = read_both<Leg>(R"({"side":"long","quantity":1,"quantity":2})");
  EXPECT_EQ(twice.text.error().message(), "duplicate field `quantity` at line 1 column 39");
  // The value reader sees only one quantity, the last one, so it reads without error.
  EXPECT_EQ(twice.value.value().quantity, 2u);
  // Several wrong members: text order against byte order of names.
  auto wrong = read_both<Leg>(R"({"side":5,"quantity":"x"})");
  EXPECT_EQ(testing::without_position(wrong.text.error()),
            "invalid type: integer `5`, expected enum Side");
  EXPECT_EQ(wrong.value.error().message(), "invalid type: string \"x\", expected u32");
}

TEST(Record, WritesEveryMemberInDeclarationOrder) {
  const Plan plan{"p", {{Side::Short, 2, std::nullopt}}, {5.5, Model::Cash, "pm"}};
  const std::string compact = R"({"name":"p","legs":[{"side":"short","quantity":2,"dte":null}],)"
                              R"("config":{"capital":5.5,"model":"cash","settlement":"pm"}})";
  EXPECT_EQ(to_text(plan), compact);
  EXPECT_EQ(from_text<Plan>(compact).value(), plan);
  EXPECT_EQ(to_pretty_text(Plan{"q", {}, {}}),
            "{\n  \"name\": \"q\",\n  \"legs\": [],\n  \"config\": {\n    \"capital\": 100,\n"
            "    \"model\": \"index\",\n    \"settlement\": \"pm\"\n  }\n}");
  EXPECT_EQ(to_text(Leg{Side::Long, 1, 3}, {.sort_members = true}),
            R"({"dte":3,"quantity":1,"side":"long"})");
  EXPECT_EQ(to_value(Leg{Side::Long, 1, 3}), Value::object({{"side", "long"},
                                                            {"quantity", Number::from_unsigned(1)},
                                                            {"dte", Number::from_unsigned(3)}}));
}

// A member read and written by a function of its own: a count travelling as text.
struct CountAsText {
  // Only 1 to 9 digits are accepted, so stoul never throws and the value (at most 999999999)
  // always fits in 32 bits. An empty string is refused before stoul could see it.
  template <class C>
  Status read(C& c, std::uint32_t& out) const {
    auto s = c.read_string();
    if (!s) return std::unexpected(s.error());
    if (s->empty() || s->size() > 9 ||
        s->find_first_not_of("0123456789") != std::string_view::npos) {
      // c.fail attaches the reader's position. From text, that is the closing quote of "4x",
      // column 13.
      return std::unexpected(c.fail(invalid_value(describe_string(*s), "a count")));
    }
    out = static_cast<std::uint32_t>(std::stoul(std::string(*s)));
    return {};
  }
  // The count is written as a decimal string, matching what read accepts.
  void write(Writer& w, std::uint32_t v) const { w.string(std::to_string(v)); }
};

struct Tally {
  std::uint32_t count = 0;
  friend bool operator==(const Tally&, const Tally&) = default;
};
// A codec given as required's last argument replaces the uint32_t codec for this member only.
constexpr auto json_declaration(std::type_identity<Tally>) {
  return record<Tally>("struct Tally", required("count", &Tally::count, CountAsText{}));
}

TEST(Record, AMemberMayHaveItsOwnCodec) {
  // Writing goes through the member's codec as well, which is why the count appears quoted.
  EXPECT_EQ(to_text(Tally{42}), R"({"count":"42"})");
  EXPECT_EQ(read_both<Tally>(R"({"count":"42"})").value.value(), Tally{42});
  EXPECT_EQ(from_text<Tally>(R"({"count":"4x"})").error().message(),
            "invalid value: string \"4x\", expected a count at line 1 column 13");
}

}  // namespace
}  // namespace platform::json
