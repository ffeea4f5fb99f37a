/*
 * Forwards to the platform JSON library's to_text, from_text and from_value, so other code reads
 * and writes strategies through these four functions. Only the text reader, strategies_from_text,
 * has text positions to report in its errors.
 */
#include "engine/types/strategy_spec.h"

#include "platform/json/json.h"

namespace engine::types {

std::string strategy_to_text(const StrategySpec& spec) { return platform::json::to_text(spec); }

std::string strategies_to_text(const std::vector<StrategySpec>& specs, bool pretty) {
  return platform::json::to_text(specs, {.pretty = pretty});
}

std::expected<std::vector<StrategySpec>, platform::json::Error> strategies_from_text(
    std::string_view text) {
  return platform::json::from_text<std::vector<StrategySpec>>(text);
}

std::expected<StrategySpec, platform::json::Error> strategy_from_value(
    const platform::json::Value& value) {
  return platform::json::from_value<StrategySpec>(value);
}

}  // namespace engine::types
