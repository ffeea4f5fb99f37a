// Why a backtest run could not start, and its JSON error object.
//
// The kinds are tested in a fixed order when a run starts (engine/sim/backtest.h); only
// bad_time carries a payload: the offending time text exactly as it was given.
//
// JSON: an error object {"error": kind} or, for bad_time, {"detail": text, "error":
// "bad_time"}, with its members in alphabetical order like every error object of the
// system. Callers nest it unchanged as the `detail` of their own error (the command error
// of kind "backtest", the sweep error of kind "backtest").
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"

namespace engine::sim {

struct NoLegs {  // the strategy has no legs
  friend bool operator==(NoLegs, NoLegs) = default;
};
struct ZeroSize {  // 0 contracts, or a percentage of capital not above 0
  friend bool operator==(ZeroSize, ZeroSize) = default;
};
struct ZeroMaxConcurrent {  // the entry rule allows no open position
  friend bool operator==(ZeroMaxConcurrent, ZeroMaxConcurrent) = default;
};
struct NoData {  // the chain holds no snapshots
  friend bool operator==(NoData, NoData) = default;
};
struct BadTime {     // an entry or exit time that is not HH:MM
  std::string text;  // as given
  friend bool operator==(const BadTime&, const BadTime&) = default;
};

// Stored format: the kind names "no_legs", "zero_size", "zero_max_concurrent", "no_data"
// and "bad_time" never change.
struct BacktestError : std::variant<NoLegs, ZeroSize, ZeroMaxConcurrent, NoData, BadTime> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<NoLegs>) {
  return platform::json::unit("BacktestError::NoLegs");
}
constexpr auto json_declaration(std::type_identity<ZeroSize>) {
  return platform::json::unit("BacktestError::ZeroSize");
}
constexpr auto json_declaration(std::type_identity<ZeroMaxConcurrent>) {
  return platform::json::unit("BacktestError::ZeroMaxConcurrent");
}
constexpr auto json_declaration(std::type_identity<NoData>) {
  return platform::json::unit("BacktestError::NoData");
}
constexpr auto json_declaration(std::type_identity<BadTime>) {
  return platform::json::transparent(&BadTime::text);
}
constexpr auto json_declaration(std::type_identity<BacktestError>) {
  return platform::json::adjacently_tagged<BacktestError>(
      "BacktestError", "error", "detail",
      {"no_legs", "zero_size", "zero_max_concurrent", "no_data", "bad_time"});
}

// The error object, members in alphabetical order.
platform::json::Value error_object(const BacktestError& error);

// Sets `object`'s member "detail" to error_object(error): how an enclosing error (the
// command error, the sweep error) nests a backtest error. REQUIRES: `object` is an object.
void set_detail(platform::json::Value& object, const BacktestError& error);

}  // namespace engine::sim
