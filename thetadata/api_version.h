// The API version a ThetaData Terminal speaks, 2 or 3.
//
// The version fixes the terminal's port on the loopback address (25510 for version 2,
// 25503 for version 3) and the shape of every request path and answer. Stored format: the
// JSON names "v2" and "v3" never change; they travel in the `load_chain` source, in the
// terminal probe's answer and in the vendor of a load's source.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/json/enumeration.h"

namespace thetadata {

enum class ApiVersion : std::uint8_t { V2, V3 };

constexpr auto json_declaration(std::type_identity<ApiVersion>) {
  return platform::json::enumeration<ApiVersion>("enum ApiVersion",
                                                 {{ApiVersion::V2, "v2"}, {ApiVersion::V3, "v3"}});
}

// The port the terminal answers this version on.
constexpr std::uint16_t terminal_port(ApiVersion version) {
  return version == ApiVersion::V3 ? 25503 : 25510;
}

}  // namespace thetadata
