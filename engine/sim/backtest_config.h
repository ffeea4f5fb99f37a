// The account, cost, margin and settlement settings of a run.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/margin/margin_model.h"
#include "platform/json/enumeration.h"
#include "platform/json/record.h"

namespace engine::sim {

// How expiring legs are treated: pm legs trade until their expiry day's close; am legs
// count as expired from the start of their expiry day. Stored format: "pm" and "am".
enum class Settlement : std::uint8_t { Pm, Am };

constexpr auto json_declaration(std::type_identity<Settlement>) {
  return platform::json::enumeration<Settlement>("enum Settlement",
                                                 {{Settlement::Pm, "pm"}, {Settlement::Am, "am"}});
}

// A default-constructed configuration is the default configuration: the one a strategy
// read without `config` receives. Values are not judged here; a run takes `slippage` as
// 0 to 1 when it uses it.
struct BacktestConfig {
  double starting_capital = 100000;       // dollars
  double commission_per_contract = 0.65;  // dollars per contract bought or sold
  double slippage = 0.5;                  // part of the half spread paid on every fill
  double contract_multiplier = 100;       // units of the underlying per contract
  margin::MarginModel margin_model = margin::MarginModel::Index;
  Settlement settlement = Settlement::Pm;

  friend bool operator==(const BacktestConfig&, const BacktestConfig&) = default;
};

// Every member is required except `settlement`, which defaults to pm when missing (also
// when an array form of 5 elements leaves it off); null is refused everywhere.
constexpr auto json_declaration(std::type_identity<BacktestConfig>) {
  using namespace platform::json;
  return record<BacktestConfig>(
      "struct BacktestConfig", required("starting_capital", &BacktestConfig::starting_capital),
      required("commission_per_contract", &BacktestConfig::commission_per_contract),
      required("slippage", &BacktestConfig::slippage),
      required("contract_multiplier", &BacktestConfig::contract_multiplier),
      required("margin_model", &BacktestConfig::margin_model),
      defaulted("settlement", &BacktestConfig::settlement));
}

}  // namespace engine::sim
