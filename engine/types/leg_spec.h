// One leg of a strategy.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "engine/types/option_type.h"
#include "engine/types/side.h"
#include "engine/types/strike_selector.h"
#include "platform/json/record.h"

namespace engine::types {

struct LegSpec {
  OptionType option_type = OptionType::Call;
  Side side = Side::Long;
  // Contracts of this leg per contract of size: c contracts hold quantity × c of this leg.
  std::uint32_t quantity = 0;
  StrikeSelector strike;
  std::optional<std::uint32_t> dte_override;  // absent: the entry's dte

  friend bool operator==(const LegSpec&, const LegSpec&) = default;
};

constexpr auto json_declaration(std::type_identity<LegSpec>) {
  using namespace platform::json;
  return record<LegSpec>("struct LegSpec", required("option_type", &LegSpec::option_type),
                         required("side", &LegSpec::side), required("quantity", &LegSpec::quantity),
                         required("strike", &LegSpec::strike),
                         optional("dte_override", &LegSpec::dte_override));
}

}  // namespace engine::types
