// Why a backtest run could not start.
//
// The kinds are tested in a fixed order when a run starts (engine/sim/backtest.h); only
// bad_time carries a payload: the offending time text exactly as it was given.
#pragma once

#include <cstdint>
#include <string>

namespace engine::sim {

// Stored format: the JSON names "no_legs", "zero_size", "zero_max_concurrent", "no_data"
// and "bad_time" never change.
enum class BacktestErrorKind : std::uint8_t {
  NoLegs,
  ZeroSize,
  ZeroMaxConcurrent,
  NoData,
  BadTime
};

struct BacktestError {
  BacktestErrorKind kind = BacktestErrorKind::NoLegs;
  std::string text;  // bad_time only: the time text as given; empty for the other kinds

  static BacktestError bad_time(std::string text) {
    return {BacktestErrorKind::BadTime, std::move(text)};
  }

  friend bool operator==(const BacktestError&, const BacktestError&) = default;
};

}  // namespace engine::sim
