// The strategy's JSON form: writing, the text reader of the library file, the value reader
// of command arguments, and the edge cases of each member.
#include "engine/types/strategy_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/json/json.h"
#include "platform/json/test_readers.h"

namespace engine::types {
namespace {

using platform::json::from_text;
using platform::json::parse;
using platform::json::to_text;
using platform::json::testing::read_both;
using platform::json::testing::same_error;

// Covers all three strike modes, both rights and both sides, and a leg with dte_override next to
// two legs without one. Its exit has two rules off, and its config is left at the default.
StrategySpec condor() {
  StrategySpec s;
  s.name = "0DTE iron condor";
  s.underlying = "SPX";
  s.legs = {
      {OptionType::Put, Side::Short, 1, strike::Delta{0.16}, std::nullopt},
      {OptionType::Put, Side::Long, 1, strike::OffsetPct{-2}, 3},
      {OptionType::Call, Side::Short, 2, strike::Absolute{4550.5}, std::nullopt},
  };
  s.entry = {0, "09:35", frequency::Daily{}, 1};
  s.exit = {50, 200, "15:45", std::nullopt, std::nullopt};
  s.sizing = sizing::Contracts{1};
  return s;
}

// The condor's text with the first member of that name given `value` (or left out when
// `value` is empty).
std::string with_member(std::string_view name, std::string_view value) {
  // The key includes the quotes and the colon, which matches the compact text. For "dte" it skips
  // the legs' "dte_override" and finds the entry's dte; for "time_et" it finds the entry's, which
  // comes before the exit's.
  std::string text = to_text(condor());
  std::string key = "\"" + std::string(name) + "\":";
  std::size_t at = text.find(key);
  std::size_t end = at + key.size();
  int depth = 0;
  // Scans to the end of the value: depth counts open brackets, and the first comma or closing
  // bracket at depth 0 ends the value. For "sizing":{"mode":"contracts","value":1}, the { raises
  // depth to 1, so the inner comma is passed. The } brings depth back to 0, and the comma after it
  // stops the scan.
  for (; end < text.size(); ++end) {
    char c = text[end];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
  }
  // The comma before a removed member is removed with it. For the first member (at follows '{')
  // there is no such comma, so the comma after it goes instead. Removing "config", the last
  // member, erases from the comma before it up to the closing brace.
  if (value.empty()) {
    std::size_t from = text[at - 1] == ',' ? at - 1 : at;
    std::size_t to = text[end] == ',' && from == at ? end + 1 : end;
    return text.erase(from, to - from);
  }
  // Replaces only the value between the colon and `end`, so the key stays in place.
  return text.replace(at + key.size(), end - at - key.size(), value);
}

// Pins the stored form: the member order, compact separators, off optionals written as null,
// selectors and frequency as mode/value objects, and a unit mode written without "value". The
// config member is written out in full even though it was never set.
TEST(StrategySpec, WritesTheDocumentedForm) {
  const std::string text = strategy_to_text(condor());
  EXPECT_EQ(
      text,
      R"({"name":"0DTE iron condor","underlying":"SPX","legs":[)"
      R"({"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},)"
      R"({"option_type":"put","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":-2},"dte_override":3},)"
      R"({"option_type":"call","side":"short","quantity":2,"strike":{"mode":"absolute","value":4550.5},"dte_override":null}],)"
      R"("entry":{"dte":0,"time_et":"09:35","frequency":{"mode":"daily"},"max_concurrent":1},)"
      R"("exit":{"profit_target_pct":50,"stop_loss_pct":200,"time_et":"15:45","at_dte":null,"max_days_in_trade":null},)"
      R"("sizing":{"mode":"contracts","value":1},)"
      R"("config":{"starting_capital":100000,"commission_per_contract":0.65,"slippage":0.5,)"
      R"("contract_multiplier":100,"margin_model":"index","settlement":"pm"}})");
  // read_both reads the same text through both readers; each result must equal the condor.
  auto both = read_both<StrategySpec>(text);
  EXPECT_EQ(both.text.value(), condor());
  EXPECT_EQ(both.value.value(), condor());
}

// The library adds what the condor lacks: every_n_days, percent_of_capital, an all-off exit, other
// config choices, and a name with quotes to escape. The default StrategySpec has no legs and no
// name, yet reads back because reading checks only the form.
TEST(StrategySpec, LibraryFileRoundTripsPrettyPrinted) {
  StrategySpec other = condor();
  other.name = "weekly \"puts\"";
  other.entry.frequency = frequency::EveryNDays{5};
  other.sizing = sizing::PercentOfCapital{12.5};
  other.exit = {};
  other.config.settlement = sim::Settlement::Am;
  other.config.margin_model = margin::MarginModel::Cash;
  const std::vector<StrategySpec> library = {condor(), other, {}};
  const std::string text = strategies_to_text(library, /*pretty=*/true);
  // The pretty form indents two spaces per level: strategies at 2, their members at 4, entry's
  // members at 6 and frequency's members at 8.
  EXPECT_NE(text.find("\n  {\n    \"name\": \"0DTE iron condor\",\n"), std::string::npos);
  EXPECT_NE(text.find("\"frequency\": {\n        \"mode\": \"every_n_days\",\n"),
            std::string::npos);
  EXPECT_EQ(strategies_from_text(text).value(), library);
  EXPECT_EQ(strategies_from_text(strategies_to_text(library, false)).value(), library);
  EXPECT_EQ(strategies_from_text("[]").value(), std::vector<StrategySpec>{});
}

// Only an absent config takes the default; an explicit null is read as a BacktestConfig and
// refused.
TEST(StrategySpec, MissingConfigGetsTheDefaultButNullIsRefused) {
  auto both = read_both<StrategySpec>(with_member("config", ""));
  EXPECT_EQ(both.text.value().config, sim::BacktestConfig{});
  EXPECT_EQ(both.value.value().config, sim::BacktestConfig{});
  EXPECT_EQ(same_error(read_both<StrategySpec>(with_member("config", "null"))),
            "invalid type: null, expected struct BacktestConfig");
  // As an array: config may be left off, nothing before it may.
  const std::string six = R"(["n","u",[],{"dte":1,"time_et":"x","frequency":["on_exit",null],)"
                          R"("max_concurrent":1},{},["percent_of_capital",5]])";
  auto array = read_both<StrategySpec>(six);
  EXPECT_EQ(array.value.value().entry.frequency, EntryFrequency{frequency::OnExit{}});
  EXPECT_EQ(array.text.value().sizing, Sizing{sizing::PercentOfCapital{5}});
  // The sizing element is missing here. The refusal counts 7 elements, config included, although 6
  // would be accepted.
  EXPECT_EQ(same_error(
                read_both<StrategySpec>(R"(["n","u",[],{"dte":1,"time_et":"x",)"
                                        R"("frequency":{"mode":"daily"},"max_concurrent":1},{}])")),
            "invalid length 5, expected struct StrategySpec with 7 elements");
}

// Each case swaps one member of the condor's text through with_member and reads the result with
// both readers.
TEST(StrategySpec, MembersFollowTheirRules) {
  struct Case {
    const char* member;
    const char* value;
    // For frequency, a unit mode accepts a null or missing value but no other value, and
    // every_n_days requires one. The mode may come before or after the value. An empty value for
    // "underlying" removes that member.
    const char* message;  // empty: reads
  } cases[] = {
      {"exit", "{}", ""},
      {"exit", R"({"profit_target_pct":null,"at_dte":3})", ""},
      {"frequency", R"({"mode":"daily","value":null})", ""},
      {"frequency", R"({"value":null,"mode":"on_exit"})", ""},
      {"frequency", R"({"mode":"every_n_days"})", "missing field `value`"},
      {"frequency", R"({"mode":"daily","value":1})",
       "invalid type: integer `1`, expected unit variant EntryFrequency::Daily"},
      {"frequency", R"({"mode":"on_exit","value":"x"})",
       "invalid type: string \"x\", expected unit variant EntryFrequency::OnExit"},
      {"frequency", R"({"mode":"every_n_days","value":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"frequency", R"(["daily"])",
       "invalid length 1, expected adjacently tagged enum EntryFrequency"},
      {"frequency", R"("daily")",
       "invalid type: string \"daily\", expected adjacently tagged enum EntryFrequency"},
      {"sizing", R"({"mode":"contracts","value":2.0})",
       "invalid type: floating point `2.0`, expected u32"},
      {"sizing", R"({"mode":"percent","value":2})",
       "unknown variant `percent`, expected `contracts` or `percent_of_capital`"},
      {"sizing", R"([])", "invalid length 0, expected adjacently tagged enum Sizing"},
      {"max_concurrent", "-1", "invalid value: integer `-1`, expected u32"},
      {"max_concurrent", "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"dte", "1e0", "invalid type: floating point `1.0`, expected u32"},
      {"time_et", "935", "invalid type: integer `935`, expected a string"},
      {"legs", R"(["x"])", "invalid type: string \"x\", expected struct LegSpec"},
      {"legs", R"({})", "invalid type: map, expected a sequence"},
      {"legs", R"([["put","short",1,["delta",0.16]]])",
       "invalid length 4, expected struct LegSpec with 5 elements"},
      {"legs", R"([["put","short",1,["delta",0.16],null]])", ""},
      {"legs", R"([{"option_type":{"put":null},"side":"short","quantity":1,"strike":["delta",1]}])",
       ""},
      {"legs", R"([{"option_type":"PUT","side":"short","quantity":1,"strike":["delta",1]}])",
       "unknown variant `PUT`, expected `call` or `put`"},
      {"legs", R"([{"option_type":{"put":1},"side":"short","quantity":1,"strike":["delta",1]}])",
       "invalid type: integer `1`, expected unit"},
      {"legs", R"([{"option_type":"put","side":"short","quantity":2.0,"strike":["delta",1]}])",
       "invalid type: floating point `2.0`, expected u32"},
      {"legs", R"([{"option_type":"put","side":"short","quantity":1,"strike":[{"delta":null},1]}])",
       "invalid type: map, expected variant identifier"},
      {"legs", R"([{"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta"}}])",
       "missing field `value`"},
      {"legs", R"([{"side":"short","quantity":1,"strike":["delta",1]}])",
       "missing field `option_type`"},
      {"name", "null", "invalid type: null, expected a string"},
      {"exit", "[]", "invalid length 0, expected struct ExitSpec with 5 elements"},
      {"exit", R"({"stop_loss_pct":"x"})", "invalid type: string \"x\", expected f64"},
      {"entry", "7", "invalid type: integer `7`, expected struct EntrySpec"},
      {"underlying", "", "missing field `underlying`"},
  };
  // Both readers must agree: each succeeds on an empty message, otherwise each must give that
  // message.
  for (const Case& c : cases) {
    const std::string text = with_member(c.member, c.value);
    auto both = read_both<StrategySpec>(text);
    if (*c.message == '\0') {
      EXPECT_TRUE(both.text.has_value() && both.value.has_value())
          << text << ": " << same_error(both);
    } else {
      EXPECT_EQ(same_error(both), c.message) << text;
    }
  }
}

// Members in either order, the mode as a {"delta":null} map, a two-element array, and an extra
// member all read to the same Delta 0.16.
TEST(StrategySpec, SelectorFormsReadAlike) {
  for (const char* strike :
       {R"({"value":0.16,"mode":"delta"})", R"({"mode":{"delta":null},"value":0.16})",
        R"(["delta",0.16])", R"({"mode":"delta","value":0.16,"note":1})"}) {
    auto both = read_both<StrikeSelector>(strike);
    EXPECT_EQ(both.text.value(), StrikeSelector{strike::Delta{0.16}}) << strike;
    EXPECT_EQ(both.value.value(), StrikeSelector{strike::Delta{0.16}}) << strike;
  }
  // The integer 2 is accepted for the float and reads as 2.0.
  EXPECT_EQ(read_both<StrikeSelector>(R"(["offset_pct",2])").value.value(),
            StrikeSelector{strike::OffsetPct{2.0}});
}

// The first insert adds a member right after the opening brace. The second adds one inside the
// first leg's strike, where "mode":"delta" first appears. Both are skipped on reading.
TEST(StrategySpec, UnknownMembersAreIgnoredEverywhere) {
  std::string text = to_text(condor());
  text.insert(1, R"("display":{"color":[1,2]},)");
  std::string::size_type at = text.find(R"("mode":"delta")");
  text.insert(at, R"("hint":"x",)");
  EXPECT_EQ(read_both<StrategySpec>(text).text.value(), condor());
}

// NaN and infinity are written as null. On reading, the required slippage refuses null, but the
// optional profit target reads it as off, so the NaN comes back as absent once slippage is finite
// again.
TEST(StrategySpec, NonFiniteFloatsAreWrittenAsNull) {
  StrategySpec s = condor();
  s.exit.profit_target_pct = NAN;
  s.config.slippage = INFINITY;
  const std::string text = strategy_to_text(s);
  EXPECT_NE(text.find(R"("profit_target_pct":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("slippage":null)"), std::string::npos);
  EXPECT_EQ(same_error(read_both<StrategySpec>(text)), "invalid type: null, expected f64");
  s.config.slippage = 0.5;
  EXPECT_EQ(read_both<StrategySpec>(strategy_to_text(s)).value.value().exit.profit_target_pct,
            std::nullopt);
}

TEST(StrategySpec, ReadersReportPositionsOnlyFromText) {
  EXPECT_EQ(strategies_from_text("[\n  {\"name\": 5}\n]").error().message(),
            "invalid type: integer `5`, expected a string at line 2 column 12");
  EXPECT_EQ(strategies_from_text("{}").error().message(),
            "invalid type: map, expected a sequence at line 1 column 1");
  EXPECT_EQ(strategies_from_text("[] x").error().message(),
            "trailing characters at line 1 column 4");
  EXPECT_EQ(strategy_from_value(parse(R"({"name":"x"})").value()).error().message(),
            "missing field `underlying`");
}

}  // namespace
}  // namespace engine::types
