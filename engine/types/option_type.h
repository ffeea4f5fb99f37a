// The right of an option: the right of every quote, leg and traded leg.
#pragma once

#include <cstdint>

namespace engine::types {

// Stored format: the JSON names "call" and "put" never change.
enum class OptionType : std::uint8_t { Call, Put };

}  // namespace engine::types
