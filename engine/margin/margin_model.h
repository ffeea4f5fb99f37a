// The margin rule of a run: the 15 % index rule, the 20 % equity rule, or cash secured.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/json/enumeration.h"

namespace engine::margin {

// Stored format: the JSON names "index", "equity" and "cash" never change.
enum class MarginModel : std::uint8_t { Index, Equity, Cash };

constexpr auto json_declaration(std::type_identity<MarginModel>) {
  return platform::json::enumeration<MarginModel>("enum MarginModel",
                                                  {{MarginModel::Index, "index"},
                                                   {MarginModel::Equity, "equity"},
                                                   {MarginModel::Cash, "cash"}});
}

}  // namespace engine::margin
