/*
 * Checks sweep axes: captions and value texts for every axis kind, and a leg number carried in
 * text past 2^64 - 1. It also checks that apply_axis sets fields and switches sizing, and that the
 * tagged JSON forms read and write, including the messages for rejected forms.
 */
#include "engine/sweep/sweep_axis.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/synth/demo_strategy.h"
#include "platform/json/json.h"

namespace engine::sweep {
namespace {

using Texts = std::vector<std::string>;

TEST(SweepAxis, CaptionsAndValueTexts) {
  // The demo strategy's legs: 0 and 2 by delta, 1 and 3 by offset from spot.
  const auto legs = synth::demo_strategy().legs;
  // A one-leg list whose strike is absolute, used to reach the " strike" caption suffix.
  std::vector<types::LegSpec> absolute = {legs[0]};
  absolute[0].strike = types::strike::Absolute{5000};
  const struct {
    SweepAxis axis;
    std::span<const types::LegSpec> legs;
    const char* caption;
    Texts texts;
  } cases[] = {
      {axis::EntryDte{{0, 7, 4294967295u}}, legs, "entry DTE", {"0", "7", "4294967295"}},
      {axis::EntryTime{{"9:35", "10:00"}}, legs, "entry time", {"9:35", "10:00"}},
      {axis::ProfitTargetPct{{25, 50, std::nullopt}}, legs, "profit target %", {"25", "50", "off"}},
      {axis::StopLossPct{{1.5, std::nullopt}}, legs, "stop loss %", {"1.5", "off"}},
      {axis::ExitTime{{"15:45", std::nullopt}}, legs, "exit time", {"15:45", "off"}},
      {axis::ExitAtDte{{std::nullopt, 1}}, legs, "exit DTE", {"off", "1"}},
      {axis::MaxDaysInTrade{{3}}, legs, "max days", {"3"}},
      {axis::Contracts{{1, 2}}, legs, "contracts", {"1", "2"}},
      {axis::PercentOfCapital{{0.25, 100}}, legs, "capital %", {"0.25", "100"}},
      {axis::LegStrike{0, {0.1, 0.2}}, legs, "leg 1 delta", {"0.1", "0.2"}},
      {axis::LegStrike{1, {-2}}, legs, "leg 2 offset %", {"-2"}},
      {axis::LegStrike{0, {4975}}, absolute, "leg 1 strike", {"4975"}},
      {axis::LegStrike{5, {}}, legs, "leg 6", {}},
  };
  // size is compared with the number of texts, so each case also shows that size and value_texts
  // agree.
  for (const auto& c : cases) {
    EXPECT_EQ(c.axis.label(c.legs), c.caption);
    EXPECT_EQ(c.axis.value_texts(), c.texts) << c.caption;
    EXPECT_EQ(c.axis.size(), c.texts.size()) << c.caption;
  }
}

TEST(SweepAxis, LargestLegNumberDoesNotWrapToZero) {
  const SweepAxis axis = axis::LegStrike{std::numeric_limits<std::uint64_t>::max(), {}};
  // 2^64 - 1 plus one, carried in text: 18446744073709551615 becomes 18446744073709551616.
  EXPECT_EQ(axis.label({}), "leg 18446744073709551616");
  // 9 and 99 run the carry through one and then two '9' digits into a new leading '1'.
  EXPECT_EQ(SweepAxis(axis::LegStrike{9, {}}).label({}), "leg 10");
  EXPECT_EQ(SweepAxis(axis::LegStrike{99, {}}).label({}), "leg 100");
}

TEST(SweepAxis, ApplySetsOneFieldAndSwitchesSizing) {
  types::StrategySpec s = synth::demo_strategy();
  // Starting from percent-of-capital shows that the contracts axis switches the mode, not just the
  // count.
  s.sizing = types::sizing::PercentOfCapital{10};
  // Index 1 of {1, 3} picks 3.
  ASSERT_TRUE(apply_axis(axis::Contracts{{1, 3}}, 1, s));
  EXPECT_EQ(s.sizing, types::Sizing(types::sizing::Contracts{3}));
  ASSERT_TRUE(apply_axis(axis::PercentOfCapital{{5}}, 0, s));
  EXPECT_EQ(s.sizing, types::Sizing(types::sizing::PercentOfCapital{5}));

  // Guards that the demo strategy has a profit target, so that clearing it can be seen.
  ASSERT_TRUE(s.exit.profit_target_pct.has_value());
  ASSERT_TRUE(apply_axis(axis::ProfitTargetPct{{std::nullopt}}, 0, s));
  EXPECT_FALSE(s.exit.profit_target_pct.has_value());

  // A copy taken to show that changing leg 1 leaves leg 0 alone.
  const types::StrategySpec before = s;
  ASSERT_TRUE(apply_axis(axis::LegStrike{1, {-3}}, 0, s));
  // Leg 1 is selected by offset from spot, so the new value keeps the OffsetPct mode.
  EXPECT_EQ(s.legs[1].strike, types::StrikeSelector(types::strike::OffsetPct{-3}));
  EXPECT_EQ(s.legs[0], before.legs[0]);
  // The test expects leg 4 to lie past the demo strategy's legs, so apply_axis answers false.
  EXPECT_FALSE(apply_axis(axis::LegStrike{4, {1}}, 0, s));
}

TEST(SweepAxis, ReadsObjectsAndArrays) {
  using platform::json::from_text;
  const struct {
    const char* text;
    SweepAxis axis;
  } cases[] = {
      {R"({"values": [25, 50.5], "axis": "percent_of_capital"})",
       axis::PercentOfCapital{{25, 50.5}}},
      {R"({"axis": "profit_target_pct", "values": [25, null], "extra": 1})",
       axis::ProfitTargetPct{{25, std::nullopt}}},
      {R"(["leg_strike", 1, [0.1]])", axis::LegStrike{1, {0.1}}},
      {R"({"axis": "entry_dte", "values": []})", axis::EntryDte{{}}},
  };
  // Each case is read, written and read again, so the written text must read back to the same
  // axis.
  for (const auto& c : cases) {
    auto read = from_text<SweepAxis>(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message();
    EXPECT_EQ(*read, c.axis) << c.text;
    auto again = from_text<SweepAxis>(platform::json::to_text(*read));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, c.axis);
  }
  // The written form puts the axis tag first, then the members in declaration order, with no
  // spaces.
  EXPECT_EQ(platform::json::to_text(SweepAxis(axis::LegStrike{0, {0.1}})),
            R"({"axis":"leg_strike","leg":0,"values":[0.1]})");
}

// The cases with an empty message part only demand a refusal: 1.0 for a contract count, null for a
// non-optional float, and 2^32 for a 32-bit field.
TEST(SweepAxis, RefusesBadForms) {
  const struct {
    const char* text;
    const char* message_part;
  } cases[] = {
      {R"({"values": [1]})", "missing field `axis`"},
      {R"({"axis": "contracts", "axis": "contracts", "values": [1]})", "duplicate field `axis`"},
      {R"({"axis": "bogus", "values": [1]})", "unknown variant"},
      {R"({"axis": "leg_strike", "values": [1]})", "missing field `leg`"},
      {R"({"axis": "contracts", "values": [1.0]})", ""},
      {R"({"axis": "percent_of_capital", "values": [null]})", ""},
      {R"({"axis": "entry_dte", "values": [4294967296]})", ""},
      {R"(["leg_strike", 0])", "struct variant SweepAxis::LegStrike with 2 elements"},
      {R"([])", "missing field `axis`"},
      {R"(3)", "internally tagged enum SweepAxis"},
      {R"({"axis": "entry_time", "values": 3})", "invalid type"},
  };
  for (const auto& c : cases) {
    auto read = platform::json::from_text<SweepAxis>(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    // Finding an empty part always succeeds, so those cases check only that reading failed.
    EXPECT_NE(read.error().message().find(c.message_part), std::string::npos)
        << c.text << ": " << read.error().message();
  }
}

}  // namespace
}  // namespace engine::sweep
