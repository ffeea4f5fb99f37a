// Small builders of strategies and snapshots for the simulator's tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/synth/synth_chain.h"
#include "engine/types/strategy_spec.h"

namespace engine::sim::test {

inline types::LegSpec leg(types::OptionType right, types::Side side, types::StrikeSelector strike,
                          std::uint32_t quantity = 1) {
  types::LegSpec l;
  l.option_type = right;
  l.side = side;
  l.quantity = quantity;
  l.strike = strike;
  return l;
}

// A leg at the strike nearest `strike`.
inline types::LegSpec at_strike(types::OptionType right, types::Side side, double strike,
                                std::uint32_t quantity = 1) {
  return leg(right, side, types::strike::Absolute{strike}, quantity);
}

// Entries from `entry_time` on, daily, one at a time, one contract, no exit rules.
inline types::StrategySpec strategy(std::vector<types::LegSpec> legs, std::uint32_t dte = 0,
                                    std::string entry_time = "09:30") {
  types::StrategySpec s;
  s.name = "test";
  s.underlying = "TEST";
  s.legs = std::move(legs);
  s.entry.dte = dte;
  s.entry.time_et = std::move(entry_time);
  s.entry.max_concurrent = 1;
  s.sizing = types::sizing::Contracts{1};
  return s;
}

inline market::Snapshot snapshot(market::DayNumber date, market::MinuteOfDay minute, double spot,
                                 std::vector<market::Quote> quotes) {
  market::Snapshot s;
  s.time = {date, minute};
  s.spot = spot;
  s.rate = 0.04;
  s.quotes = std::move(quotes);
  return s;
}

// A quote whose bid and ask are both `price`: fills and marks at `price` whatever the
// slippage.
inline market::Quote flat(double strike, double price, market::DayNumber expiry,
                          types::OptionType right) {
  return {strike, price, price, expiry, right};
}

// A synthetic chain: `sessions` days of bars `bar_minutes` apart, strikes `strike_step` apart,
// `strikes_each_side` of them either side of the central one, `expiries_ahead` expiries a day.
inline std::vector<market::Snapshot> synth_days(std::uint64_t sessions, std::uint16_t bar_minutes,
                                                double strike_step, std::uint64_t strikes_each_side,
                                                std::uint64_t expiries_ahead = 3) {
  synth::SynthConfig settings;
  settings.sessions = sessions;
  settings.bar_minutes = bar_minutes;
  settings.strike_step = strike_step;
  settings.strikes_each_side = strikes_each_side;
  settings.expiries_ahead = expiries_ahead;
  return *synth::synth_chain(settings);
}

}  // namespace engine::sim::test
