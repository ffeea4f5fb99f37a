// How a leg's strike is chosen: by delta, by a percentage offset from spot, or absolutely.
#pragma once

#include <type_traits>
#include <variant>

#include "platform/json/tagged.h"

namespace engine::types {
namespace strike {

struct Delta {
  double value = 0;  // target delta (0.16 for a 16-delta leg); matched by absolute value
  friend bool operator==(const Delta&, const Delta&) = default;
};
struct OffsetPct {
  double value = 0;  // percent of spot (-2 is two percent below)
  friend bool operator==(const OffsetPct&, const OffsetPct&) = default;
};
struct Absolute {
  double value = 0;  // strike price, dollars
  friend bool operator==(const Absolute&, const Absolute&) = default;
};

constexpr auto json_declaration(std::type_identity<Delta>) {
  return platform::json::transparent(&Delta::value);
}
constexpr auto json_declaration(std::type_identity<OffsetPct>) {
  return platform::json::transparent(&OffsetPct::value);
}
constexpr auto json_declaration(std::type_identity<Absolute>) {
  return platform::json::transparent(&Absolute::value);
}

}  // namespace strike

// Every variant carries one float: std::visit([](auto s) { return s.value; }, selector).
struct StrikeSelector : std::variant<strike::Delta, strike::OffsetPct, strike::Absolute> {
  using variant::variant;
};

// Stored format: {"mode": "delta" | "offset_pct" | "absolute", "value": float}.
constexpr auto json_declaration(std::type_identity<StrikeSelector>) {
  return platform::json::adjacently_tagged<StrikeSelector>("StrikeSelector", "mode", "value",
                                                           {"delta", "offset_pct", "absolute"});
}

}  // namespace engine::types
