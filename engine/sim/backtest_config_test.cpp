// The configuration's JSON form: defaults, the settlement default and its limits.
#include "engine/sim/backtest_config.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/json/test_readers.h"

namespace engine::sim {
namespace {

using platform::json::testing::read_both;
using platform::json::testing::same_error;

// Tests the JSON form of BacktestConfig. A default-constructed configuration is written in full,
// settlement included. The settlement member defaults to pm only when it is absent, in both the
// object form and the five-element array form, and null is refused there and for every other
// member. Each text is read by both of read_both's readers, and the readers must agree except
// where the last refused case checks them apart.
TEST(BacktestConfig, DefaultsAreTheDefaultConfiguration) {
  const BacktestConfig c;
  EXPECT_EQ(platform::json::to_text(c),
            R"({"starting_capital":100000,"commission_per_contract":0.65,"slippage":0.5,)"
            R"("contract_multiplier":100,"margin_model":"index","settlement":"pm"})");
}

TEST(BacktestConfig, SettlementDefaultsToPmWhenMissingButNotWhenNull) {
  // The one value that all three texts below must read to.
  const BacktestConfig pm{1000, 1, 0.25, 10, margin::MarginModel::Cash, Settlement::Pm};
  // Missing settlement in the object form, a five-element array, and an explicit "pm" after an
  // object-form margin model all give pm.
  for (const char* text : {
           R"({"starting_capital":1000,"commission_per_contract":1,"slippage":0.25,)"
           R"("contract_multiplier":10,"margin_model":"cash"})",
           R"([1000,1,0.25,10,"cash"])",
           R"([1000,1,0.25,10,{"cash":null},"pm"])",
       }) {
    auto both = read_both<BacktestConfig>(text);
    EXPECT_EQ(both.text.value(), pm) << text;
    EXPECT_EQ(both.value.value(), pm) << text;
  }
  // An explicit sixth element wins over the default.
  EXPECT_EQ(read_both<BacktestConfig>(R"([1,1,1,1,"index","am"])").value.value().settlement,
            Settlement::Am);

  const std::pair<const char*, const char*> refused[] = {
      {R"([1000,1,0.25,10])", "invalid length 4, expected struct BacktestConfig with 6 elements"},
      {R"({"starting_capital":1,"commission_per_contract":1,"slippage":1,)"
       R"("contract_multiplier":1,"margin_model":"index","settlement":null})",
       "invalid type: null, expected enum Settlement"},
      {R"({"starting_capital":1,"commission_per_contract":1,"slippage":1,)"
       R"("contract_multiplier":1,"margin_model":"Index"})",
       "unknown variant `Index`, expected one of `index`, `equity`, `cash`"},
      {R"({"starting_capital":1,"commission_per_contract":1,"slippage":1,"margin_model":"index"})",
       "missing field `contract_multiplier`"},
      {R"({"starting_capital":null,"commission_per_contract":1,"slippage":1,)"
       R"("contract_multiplier":1,"margin_model":"index"})",
       "invalid type: null, expected f64"},
      {R"([1,1,1,1,"index","am",0])", "<text and value differ>"},
  };
  for (const auto& [text, message] : refused) {
    auto both = read_both<BacktestConfig>(text);
    // The seven-element array splits the readers. The text reader stops at the extra 0, at column
    // 23 (`[1,1,1,1,"index","am",` is 22 characters), while the value reader counts the array's
    // length.
    if (std::string_view(message) == "<text and value differ>") {
      EXPECT_EQ(both.text.error().message(), "trailing characters at line 1 column 23");
      EXPECT_EQ(both.value.error().message(), "invalid length 7, expected fewer elements in array");
    } else {
      EXPECT_EQ(same_error(both), message) << text;
    }
  }
}

}  // namespace
}  // namespace engine::sim
