// Why a parameter sweep failed, and its JSON error object.
//
// JSON: {"detail": payload, "error": kind} with its members in alphabetical order like every
// error object of the system: the caption text for empty_axis, a non-negative integer for
// leg_out_of_range and too_many_combinations, and for backtest the backtest error object
// (engine/sim/backtest_error.h), so a bad time in one combination reads "backtest", then
// "bad_time" with the text. The application shell nests it as the `detail` of its error of
// kind "sweep".
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/sim/backtest_error.h"
#include "platform/json/json.h"

namespace engine::sweep {

struct EmptyAxis {  // an axis has no values
  std::string caption;
  friend bool operator==(const EmptyAxis&, const EmptyAxis&) = default;
};
struct LegOutOfRange {    // a leg-strike axis names a leg the base strategy does not have
  std::uint64_t leg = 0;  // 0-based, as given
  friend bool operator==(const LegOutOfRange&, const LegOutOfRange&) = default;
};
struct TooManyCombinations {  // the grid exceeds kMaxCombinations
  // The product of the axis lengths up to the first that went over; 2^64 - 1 when the
  // product overflowed.
  std::uint64_t count = 0;
  friend bool operator==(const TooManyCombinations&, const TooManyCombinations&) = default;
};
struct Backtest {  // a combination's backtest could not start
  sim::BacktestError error;
  friend bool operator==(const Backtest&, const Backtest&) = default;
};

// Stored format: the kind names "empty_axis", "leg_out_of_range", "too_many_combinations"
// and "backtest" never change.
struct SweepError : std::variant<EmptyAxis, LegOutOfRange, TooManyCombinations, Backtest> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<EmptyAxis>) {
  return platform::json::transparent(&EmptyAxis::caption);
}
constexpr auto json_declaration(std::type_identity<LegOutOfRange>) {
  return platform::json::transparent(&LegOutOfRange::leg);
}
constexpr auto json_declaration(std::type_identity<TooManyCombinations>) {
  return platform::json::transparent(&TooManyCombinations::count);
}
constexpr auto json_declaration(std::type_identity<Backtest>) {
  return platform::json::transparent(&Backtest::error);
}
constexpr auto json_declaration(std::type_identity<SweepError>) {
  return platform::json::adjacently_tagged<SweepError>(
      "SweepError", "error", "detail",
      {"empty_axis", "leg_out_of_range", "too_many_combinations", "backtest"});
}

// The error object, members in alphabetical order at every level.
platform::json::Value error_object(const SweepError& error);

}  // namespace engine::sweep
