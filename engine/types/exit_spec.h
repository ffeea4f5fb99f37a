// The exit rules of open positions; each is optional and an absent rule is off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/json/record.h"

namespace engine::types {

struct ExitSpec {
  std::optional<double> profit_target_pct;  // percent of the absolute entry value gained
  std::optional<double> stop_loss_pct;      // percent of the absolute entry value lost
  std::optional<std::string> time_et;       // "HH:MM" US Eastern: close, and open nothing after
  std::optional<std::uint32_t> at_dte;      // close when the nearest expiry is this close
  std::optional<std::uint32_t> max_days_in_trade;

  friend bool operator==(const ExitSpec&, const ExitSpec&) = default;
};

// Null and a missing member both read as off; an off rule is written as null.
constexpr auto json_declaration(std::type_identity<ExitSpec>) {
  using namespace platform::json;
  return record<ExitSpec>(
      "struct ExitSpec", optional("profit_target_pct", &ExitSpec::profit_target_pct),
      optional("stop_loss_pct", &ExitSpec::stop_loss_pct), optional("time_et", &ExitSpec::time_et),
      optional("at_dte", &ExitSpec::at_dte),
      optional("max_days_in_trade", &ExitSpec::max_days_in_trade));
}

}  // namespace engine::types
