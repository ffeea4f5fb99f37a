// Bounds on the deltas that choosing a strike by delta computes, from a few price
// evaluations and no implied-volatility solve.
//
// Choosing a strike by delta solves, for every candidate quote of a leg's expiry and right,
// the implied volatility of its mid, (bid + ask) / 2, and takes the delta there
// (math::implied_delta). A search that only wants the nearest candidate can set aside a run
// of strikes once it knows that every delta of the run lies farther from the target than a
// candidate it already has: these bounds say where the deltas of a run of strikes lie. They
// bound the very number implied_delta answers, its rounding and the solver's stopping rules
// included, for every candidate that the solver answers; a quote it does not answer is no
// candidate at all, so a run is free to contain any quotes whatsoever (crossed, one-sided,
// below intrinsic value, against arbitrage).
//
// Premises, checked: DeltaBounds::of answers nothing unless the spot is a positive finite
// number, the rate and yield finite, the years to expiry from 1e-12 to 1e4 and both
// discount factors positive finite numbers; a run's strikes must be positive finite
// numbers in strictly ascending order (the caller's check, ExpiryQuotes::Strikes). The
// proofs beside the code say what each bound rests on: Black-Scholes facts, the error of the
// normal distribution's approximation (normal.h), and the solver's contract
// (implied_vol.h), used with generous margins.
//
// Pure functions of their arguments; callable from any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>

#include "engine/market/quote.h"
#include "engine/math/black_scholes.h"
#include "engine/types/option_type.h"

namespace engine::sim {

class DeltaBounds {
 public:
  // Nothing when a premise above fails.
  static std::optional<DeltaBounds> of(const math::ExpiryTerms& terms);

  // Quotes of one right, by their positions in a snapshot's quotes: what a run is made of.
  struct Quotes {
    std::span<const std::uint32_t> at;
    const market::Quote* all = nullptr;

    std::size_t size() const { return at.size(); }
    double strike(std::size_t i) const { return all[at[i]].strike; }
    // As the simulator solves it.
    double mid(std::size_t i) const { return (all[at[i]].bid + all[at[i]].ask) / 2; }
    Quotes part(std::size_t first, std::size_t count) const {
      return {at.subspan(first, count), all};
    }
  };

  // Volatilities found for a run at an earlier bar, where its bounds were evaluated (at its
  // lowest and its highest strike, reaching up and down): starting points that make the
  // next evaluation cheap. Any values give valid bounds; not a number means none.
  struct Guesses {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double up[2] = {kNone, kNone};
    double down[2] = {kNone, kNone};
  };

  // Bounds on the distance | |delta| - target | (computed as the simulator computes it) of
  // every candidate among the quotes of `right` with these strikes and mids.
  struct Distance {
    double low = 0;  // +infinity when no quote of the run can have a volatility
    double high = std::numeric_limits<double>::infinity();
    // For a run of one strike: the solver surely answers its quote, so `high` bounds the
    // distance of a real candidate.
    bool answered = false;
    // For a longer run not set aside: where splitting it would help (the number of strikes
    // of the first part), or 0.
    std::size_t split = 0;
    // Where the run lies: surely below the forward price (-1), surely above it (1), or
    // neither (0).
    int side = 0;
  };

  // A run of quotes of `right` (at least one, premises above). For a run of more than one
  // strike only `low` is sought, and the evaluation stops once it exceeds `beat` (the
  // distance of a known candidate); `below_target` says on which side of the target its
  // deltas are expected (a guess: the other side is tried too).
  // A run of one strike that contends is bounded closely, unless `close` is false.
  Distance run(types::OptionType right, const Quotes& quotes, double target, double beat,
               bool below_target, Guesses& guesses, bool close = true) const;

  // For starting a search where no earlier bar tells where to look (no bound rests on
  // these): the forward price S e^((r-q)T); about the volatility that prices `strike` at
  // `mid`; |delta| at `strike` at volatility `sigma`.
  double forward() const { return terms_.spot * terms_.yield_discount / terms_.rate_discount; }
  double volatility_near(types::OptionType right, double strike, double mid) const;
  double delta_at(types::OptionType right, double strike, double sigma) const;

 private:
  explicit DeltaBounds(const math::ExpiryTerms& terms);

  struct Frame;
  struct Block;
  struct Magnitude;  // bounds on |delta| in the leg's right
  struct D1Range {
    double low, high;
  };
  struct Reaches;
  struct Wanted {  // thresholds of the leg's |delta| bounds (not numbers: none)
    double high_below, low_above;
  };
  struct Priced;

  Block block(types::OptionType right, const Quotes& quotes) const;
  void band(Block& b, const Quotes& quotes) const;
  Magnitude free_bounds(const Block& b) const;
  D1Range d1_range(const Block& b, double bottom, double top) const;
  Magnitude from_d1(const Block& b, const D1Range& r) const;
  Priced priced_bounds(Reaches& r, bool high, bool low, const Wanted& want) const;
  std::size_t split(const Quotes& quotes, const Block& b, bool premise_failed) const;

  math::ExpiryTerms terms_;
  double vega_slack_;  // the solver's volatility stops times the largest vega, in dollars
};

}  // namespace engine::sim
