// A named multi-leg options strategy: what a backtest trades, as the interface edits it and
// the strategy library stores it.
//
// Reading enforces the JSON form and nothing more: a strategy without legs, a quantity of
// 0 or an unreadable time reads without complaint and is refused when a run starts. The
// JSON form is declared with each type (leg_spec.h, entry_spec.h, ...); the functions here
// are the ways in and out that the rest of the system uses. All are pure and thread safe.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/sim/backtest_config.h"
#include "engine/types/entry_spec.h"
#include "engine/types/exit_spec.h"
#include "engine/types/leg_spec.h"
#include "engine/types/sizing.h"
#include "platform/json/error.h"
#include "platform/json/record.h"
#include "platform/json/value.h"

namespace engine::types {

struct StrategySpec {
  std::string name;           // the strategy library keeps one strategy per name
  std::string underlying;     // symbol of the index or stock traded
  std::vector<LegSpec> legs;  // in order; a sweep names a leg by its 0-based place
  EntrySpec entry;
  ExitSpec exit;
  Sizing sizing;
  sim::BacktestConfig config;  // missing on reading: the default configuration

  friend bool operator==(const StrategySpec&, const StrategySpec&) = default;
};

constexpr auto json_declaration(std::type_identity<StrategySpec>) {
  using namespace platform::json;
  return record<StrategySpec>(
      "struct StrategySpec", required("name", &StrategySpec::name),
      required("underlying", &StrategySpec::underlying), required("legs", &StrategySpec::legs),
      required("entry", &StrategySpec::entry), required("exit", &StrategySpec::exit),
      required("sizing", &StrategySpec::sizing), defaulted("config", &StrategySpec::config));
}

// Compact JSON text (the commands' answers). Cannot fail.
std::string strategy_to_text(const StrategySpec& spec);

// A JSON array of strategies; pretty-printed with a two-space indent for the library file.
std::string strategies_to_text(const std::vector<StrategySpec>& specs, bool pretty);

// Text holding an array of strategies (the strategy library file). Errors carry the line
// and column; nothing of a partly read list is returned.
std::expected<std::vector<StrategySpec>, platform::json::Error> strategies_from_text(
    std::string_view text);

// One strategy from a parsed command argument. Errors carry no position.
std::expected<StrategySpec, platform::json::Error> strategy_from_value(
    const platform::json::Value& value);

}  // namespace engine::types
