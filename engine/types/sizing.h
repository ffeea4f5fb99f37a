// How many contracts a new position takes.
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "platform/json/tagged.h"

namespace engine::types {
namespace sizing {

// Every new position takes `count` contracts.
struct Contracts {
  std::uint32_t count = 0;
  friend bool operator==(const Contracts&, const Contracts&) = default;
};
// As many whole contracts as the margin allows within `percent` of the realized cash.
struct PercentOfCapital {
  double percent = 0;
  friend bool operator==(const PercentOfCapital&, const PercentOfCapital&) = default;
};

constexpr auto json_declaration(std::type_identity<Contracts>) {
  return platform::json::transparent(&Contracts::count);
}
constexpr auto json_declaration(std::type_identity<PercentOfCapital>) {
  return platform::json::transparent(&PercentOfCapital::percent);
}

}  // namespace sizing

struct Sizing : std::variant<sizing::Contracts, sizing::PercentOfCapital> {
  using variant::variant;
};

// Stored format: {"mode": "contracts", "value": n} or {"mode": "percent_of_capital", ...}.
constexpr auto json_declaration(std::type_identity<Sizing>) {
  return platform::json::adjacently_tagged<Sizing>("Sizing", "mode", "value",
                                                   {"contracts", "percent_of_capital"});
}

}  // namespace engine::types
