#include "databento/osi.h"

#include <gtest/gtest.h>

namespace databento::osi {
namespace {

using engine::types::OptionType;

constexpr engine::market::DayNumber k20240308 = 19790;

TEST(OsiParse, ReadsPaddedRootsExpiriesRightsAndStrikes) {
  const struct {
    const char* symbol;
    Contract contract;
  } cases[] = {
      {"SPXW  240308C04500000", {"SPXW", k20240308, OptionType::Call, 4500.0}},
      {"SPXW  240308P04500000", {"SPXW", k20240308, OptionType::Put, 4500.0}},
      {"SPXW  240308c04500000", {"SPXW", k20240308, OptionType::Call, 4500.0}},
      {"SPXW  240308p04500000", {"SPXW", k20240308, OptionType::Put, 4500.0}},
      {" \tSPXW  240308C04500000 \n", {"SPXW", k20240308, OptionType::Call, 4500.0}},
      {"SPXW240308C04500000", {"SPXW", k20240308, OptionType::Call, 4500.0}},
      {"AAPL  240308P00187500", {"AAPL", k20240308, OptionType::Put, 187.5}},
      {"X240308C00000001", {"X", k20240308, OptionType::Call, 0.001}},
      {"SPX   000101C99999999", {"SPX", 10957, OptionType::Call, 99999.999}},
      // The day is not checked against the month: February 30 runs on into March.
      {"SPX   230230C04000000", {"SPX", 19418, OptionType::Call, 4000.0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.symbol), c.contract) << c.symbol;
  }
}

TEST(OsiParse, RefusesWhatIsNotAnOptionSymbol) {
  const char* const symbols[] = {
      "SPXW  240308X04500000",  // unknown right
      "240308C04500000",        // 15 characters: no root
      "   240308C04500000",     // only padding before the fixed part
      "SPXW  241308C04500000",  // month 13
      "SPXW  240008C04500000",  // month 0
      "SPXW  240332C04500000",  // day 32
      "SPXW  240300C04500000",  // day 0
      "SPXW  2403O8C04500000",  // a letter among the date digits
      "SPXW  240308C0450000O",  // a letter among the strike digits
      "SPXW  240308C-4500000",  // a sign among the strike digits
      "SPXW  240308C+4500000",
      "SPXW  24 308C04500000",
      "SPXÉ  240308C04500000",  // not ASCII
      "ESH4",
      "",
  };
  for (const char* symbol : symbols) {
    EXPECT_EQ(parse(symbol), std::nullopt) << symbol;
  }
}

}  // namespace
}  // namespace databento::osi
