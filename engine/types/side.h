// The side of a leg: bought (long) or sold (short).
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/json/enumeration.h"

namespace engine::types {

// Stored format: the JSON names "long" and "short" never change.
enum class Side : std::uint8_t { Long, Short };

constexpr auto json_declaration(std::type_identity<Side>) {
  return platform::json::enumeration<Side>("enum Side",
                                           {{Side::Long, "long"}, {Side::Short, "short"}});
}

}  // namespace engine::types
