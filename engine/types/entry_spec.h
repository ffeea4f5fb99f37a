// The entry rule: when new positions open.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/record.h"
#include "platform/json/tagged.h"

namespace engine::types {
namespace frequency {

// Once per day at most.
struct Daily {
  friend bool operator==(const Daily&, const Daily&) = default;
};
// When nothing was opened yet, or at least `days` days after the day of the last opening.
struct EveryNDays {
  std::uint32_t days = 0;
  friend bool operator==(const EveryNDays&, const EveryNDays&) = default;
};
// Only while no position is open (and not in a bar in which one closed by rule).
struct OnExit {
  friend bool operator==(const OnExit&, const OnExit&) = default;
};

constexpr auto json_declaration(std::type_identity<Daily>) {
  return platform::json::unit("EntryFrequency::Daily");
}
constexpr auto json_declaration(std::type_identity<EveryNDays>) {
  return platform::json::transparent(&EveryNDays::days);
}
constexpr auto json_declaration(std::type_identity<OnExit>) {
  return platform::json::unit("EntryFrequency::OnExit");
}

}  // namespace frequency

struct EntryFrequency : std::variant<frequency::Daily, frequency::EveryNDays, frequency::OnExit> {
  using variant::variant;
};

// Stored format: {"mode": "daily"}, {"mode": "every_n_days", "value": n}, {"mode": "on_exit"}.
constexpr auto json_declaration(std::type_identity<EntryFrequency>) {
  return platform::json::adjacently_tagged<EntryFrequency>("EntryFrequency", "mode", "value",
                                                           {"daily", "every_n_days", "on_exit"});
}

struct EntrySpec {
  std::uint32_t dte = 0;  // target calendar days from the entry day to expiry
  std::string time_et;    // "HH:MM" US Eastern, the earliest minute to open; checked by a run
  EntryFrequency frequency;
  std::uint32_t max_concurrent = 0;  // most positions open at the same time

  friend bool operator==(const EntrySpec&, const EntrySpec&) = default;
};

constexpr auto json_declaration(std::type_identity<EntrySpec>) {
  using namespace platform::json;
  return record<EntrySpec>("struct EntrySpec", required("dte", &EntrySpec::dte),
                           required("time_et", &EntrySpec::time_et),
                           required("frequency", &EntrySpec::frequency),
                           required("max_concurrent", &EntrySpec::max_concurrent));
}

}  // namespace engine::types
