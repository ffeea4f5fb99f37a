// The right of an option: the right of every quote, leg and traded leg.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/json/enumeration.h"

namespace engine::types {

// Stored format: the JSON names "call" and "put" never change.
enum class OptionType : std::uint8_t { Call, Put };

constexpr auto json_declaration(std::type_identity<OptionType>) {
  return platform::json::enumeration<OptionType>(
      "enum OptionType", {{OptionType::Call, "call"}, {OptionType::Put, "put"}});
}

}  // namespace engine::types
