// The settings of a synthetic chain; the defaults are what a synthetic run uses when its
// request carries none.
//
// JSON form (read only; nothing writes it): an object with all 14 members, in any order,
// other members ignored, a repeated member refused, the first missing one named in member
// order; or an array of the 14 values in member order. Integer members take whole
// numbers within their type's range, float members any number. Any other kind, null
// included, is refused as not a "struct SynthConfig".
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/market/timestamp.h"
#include "platform/json/record.h"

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

constexpr auto json_declaration(std::type_identity<SynthConfig>) {
  using namespace platform::json;
  using S = SynthConfig;
  return record<S>(
      "struct SynthConfig", required("start_date", &S::start_date),
      required("sessions", &S::sessions), required("bar_minutes", &S::bar_minutes),
      required("start_spot", &S::start_spot), required("annual_vol", &S::annual_vol),
      required("implied_vol", &S::implied_vol), required("strike_step", &S::strike_step),
      required("strikes_each_side", &S::strikes_each_side),
      required("expiries_ahead", &S::expiries_ahead), required("spread_pct", &S::spread_pct),
      required("min_half_spread", &S::min_half_spread), required("rate", &S::rate),
      required("dividend_yield", &S::dividend_yield), required("seed", &S::seed));
}

}  // namespace engine::synth
