// The underlying's price at each bar, estimated from put-call parity of the options
// themselves: Databento's option data carries no price of the index or stock.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/market/timestamp.h"
#include "feed/assemble.h"

namespace databento::parity {

// The mid prices (dollars) of the call and the put of one expiry and strike at one bar.
struct Pair {
  std::optional<double> call;
  std::optional<double> put;
};

// An expiry and strike, ordered by expiry, then by the strike's bit pattern (numeric order
// for the positive strikes of real contracts).
struct Key {
  engine::market::DayNumber expiry = 0;
  std::uint64_t strike_bits = 0;

  static Key of(engine::market::DayNumber expiry, double strike) {
    return Key{.expiry = expiry, .strike_bits = std::bit_cast<std::uint64_t>(strike)};
  }
  double strike() const { return std::bit_cast<double>(strike_bits); }

  friend auto operator<=>(const Key&, const Key&) = default;
};

// One bar's pairs, in ascending order of their keys, each key once: a flat map, so that a
// day of a whole option surface (a million pairs) costs no allocation per pair.
using BarPairs = std::vector<std::pair<Key, Pair>>;

// Every bar's pairs, by bar time.
using Bars = std::map<engine::market::Timestamp, BarPairs>;

// One (bar, spot) estimate, in the form the quote assembly takes underlying prices.
using Spot = feed::assemble::UnderlyingPrice;

// The spot of every bar where one can be estimated, in time order. At each bar the pair
// with both mids present is taken from the nearest expiry, and within it the strike where
// |call - put| is smallest (the lowest strike on a tie); then
//   spot = (call - put + strike * e^(-rate * T)) * e^(dividend_yield * T),
// T being the years from the bar to 16:00 Eastern of the expiry day (0 once past it). A bar
// without such a pair, or whose estimate is not finite and positive, gets no spot.
// Rate and yield are continuous fractions per year. REQUIRES: each bar's pairs ascend by
// key, without repeats. Pure; safe from any thread.
std::vector<Spot> parity_spots(const Bars& bars, double rate, double dividend_yield);

}  // namespace databento::parity
