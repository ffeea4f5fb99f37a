// The settings of a synthetic chain; the defaults are what a synthetic run uses when its
// request carries none.
#pragma once

#include <cstdint>

#include "engine/market/timestamp.h"

namespace engine::synth {

struct SynthConfig {
  market::DayNumber start_date = 20000;  // first day considered (2024-10-04, a Friday)
  std::uint64_t sessions = 20;           // weekdays to generate
  std::uint16_t bar_minutes = 5;         // minutes between bars; 0 counts as 1
  double start_spot = 5000;              // spot at the first bar, dollars
  double annual_vol = 0.16;              // volatility of the spot's random walk, per year
  double implied_vol = 0.18;             // the one volatility every quote is priced at
  double strike_step = 25;               // dollars between strikes
  std::uint64_t strikes_each_side = 20;  // strikes below and above the central one
  std::uint64_t expiries_ahead = 3;      // expiries listed each day: that day and the next ones
  double spread_pct = 0.04;              // full bid-ask spread, fraction of the option's price
  double min_half_spread = 0.05;         // smallest half spread, dollars
  double rate = 0.04;                    // risk-free rate of every snapshot, per year
  double dividend_yield = 0;             // dividend yield of every snapshot, per year
  std::uint64_t seed = 42;               // start state of the random generator
};

}  // namespace engine::synth
