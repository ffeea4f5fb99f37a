// One swept parameter of a strategy: which field a sweep changes and the values it takes.
//
// A value of an axis changes one field of a copy of the base strategy (apply_axis). Absent
// optional values turn an exit rule off; the contracts and percent-of-capital axes switch
// the sizing mode whatever it was; a leg-strike axis changes the value of one leg's strike
// selector and keeps its mode.
//
// JSON (stored and sent; the names never change): an internally tagged object whose `axis`
// names the variant, {"axis": "profit_target_pct", "values": [25, 50, null]} or
// {"axis": "leg_strike", "leg": 0, "values": [0.1, 0.2]}, or an array [name, members...];
// see platform/json/tagged.h for the reading rules and messages. An empty `values` reads
// without complaint; run_sweep refuses it.
//
// All functions are pure and thread safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/types/leg_spec.h"
#include "engine/types/strategy_spec.h"
#include "platform/json/record.h"
#include "platform/json/tagged.h"

namespace engine::sweep {

namespace axis {

struct EntryDte {  // the entry rule's dte
  std::vector<std::uint32_t> values;
  friend bool operator==(const EntryDte&, const EntryDte&) = default;
};
struct EntryTime {  // the entry rule's time_et
  std::vector<std::string> values;
  friend bool operator==(const EntryTime&, const EntryTime&) = default;
};
struct ProfitTargetPct {
  std::vector<std::optional<double>> values;
  friend bool operator==(const ProfitTargetPct&, const ProfitTargetPct&) = default;
};
struct StopLossPct {
  std::vector<std::optional<double>> values;
  friend bool operator==(const StopLossPct&, const StopLossPct&) = default;
};
struct ExitTime {  // the exit rule's time_et
  std::vector<std::optional<std::string>> values;
  friend bool operator==(const ExitTime&, const ExitTime&) = default;
};
struct ExitAtDte {  // the exit rule's at_dte
  std::vector<std::optional<std::uint32_t>> values;
  friend bool operator==(const ExitAtDte&, const ExitAtDte&) = default;
};
struct MaxDaysInTrade {
  std::vector<std::optional<std::uint32_t>> values;
  friend bool operator==(const MaxDaysInTrade&, const MaxDaysInTrade&) = default;
};
struct Contracts {  // sizing becomes this many contracts
  std::vector<std::uint32_t> values;
  friend bool operator==(const Contracts&, const Contracts&) = default;
};
struct PercentOfCapital {  // sizing becomes this percentage of capital
  std::vector<double> values;
  friend bool operator==(const PercentOfCapital&, const PercentOfCapital&) = default;
};
struct LegStrike {
  std::uint64_t leg = 0;  // 0-based place in the base strategy's legs
  std::vector<double> values;
  friend bool operator==(const LegStrike&, const LegStrike&) = default;
};

}  // namespace axis

struct SweepAxis
    : std::variant<axis::EntryDte, axis::EntryTime, axis::ProfitTargetPct, axis::StopLossPct,
                   axis::ExitTime, axis::ExitAtDte, axis::MaxDaysInTrade, axis::Contracts,
                   axis::PercentOfCapital, axis::LegStrike> {
  using variant::variant;

  // The caption ("entry DTE", "profit target %", "leg 1 delta", ...); a leg-strike axis on a
  // leg that `legs` does not have is captioned "leg N" alone. Legs are counted from 1.
  std::string label(std::span<const types::LegSpec> legs) const;

  // The number of values.
  std::size_t size() const;

  // The display text of each value in order: integers in decimal, texts unchanged, floats
  // by format_number, an absent optional value "off".
  std::vector<std::string> value_texts() const;
};

// Sets the field this axis sweeps in `strategy` to its value at `index`. Answers false,
// changing nothing, for a leg-strike axis whose leg `strategy` does not have.
// REQUIRES: index < axis.size().
bool apply_axis(const SweepAxis& axis, std::size_t index, types::StrategySpec& strategy);

namespace axis {

template <class A>
constexpr auto values_record(std::string_view name) {
  return platform::json::record<A>(name, platform::json::required("values", &A::values));
}

constexpr auto json_declaration(std::type_identity<EntryDte>) {
  return values_record<EntryDte>("struct variant SweepAxis::EntryDte");
}
constexpr auto json_declaration(std::type_identity<EntryTime>) {
  return values_record<EntryTime>("struct variant SweepAxis::EntryTime");
}
constexpr auto json_declaration(std::type_identity<ProfitTargetPct>) {
  return values_record<ProfitTargetPct>("struct variant SweepAxis::ProfitTargetPct");
}
constexpr auto json_declaration(std::type_identity<StopLossPct>) {
  return values_record<StopLossPct>("struct variant SweepAxis::StopLossPct");
}
constexpr auto json_declaration(std::type_identity<ExitTime>) {
  return values_record<ExitTime>("struct variant SweepAxis::ExitTime");
}
constexpr auto json_declaration(std::type_identity<ExitAtDte>) {
  return values_record<ExitAtDte>("struct variant SweepAxis::ExitAtDte");
}
constexpr auto json_declaration(std::type_identity<MaxDaysInTrade>) {
  return values_record<MaxDaysInTrade>("struct variant SweepAxis::MaxDaysInTrade");
}
constexpr auto json_declaration(std::type_identity<Contracts>) {
  return values_record<Contracts>("struct variant SweepAxis::Contracts");
}
constexpr auto json_declaration(std::type_identity<PercentOfCapital>) {
  return values_record<PercentOfCapital>("struct variant SweepAxis::PercentOfCapital");
}
constexpr auto json_declaration(std::type_identity<LegStrike>) {
  using namespace platform::json;
  return record<LegStrike>("struct variant SweepAxis::LegStrike", required("leg", &LegStrike::leg),
                           required("values", &LegStrike::values));
}

}  // namespace axis

constexpr auto json_declaration(std::type_identity<SweepAxis>) {
  return platform::json::internally_tagged<SweepAxis>(
      "SweepAxis", "axis",
      {"entry_dte", "entry_time", "profit_target_pct", "stop_loss_pct", "exit_time", "exit_at_dte",
       "max_days_in_trade", "contracts", "percent_of_capital", "leg_strike"});
}

}  // namespace engine::sweep
