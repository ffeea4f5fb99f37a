#include "engine/sim/delta_bounds.h"

#include <algorithm>
#include <cmath>

#include "engine/math/black_scholes_kernel.h"
#include "engine/math/normal.h"

namespace engine::sim {
namespace {

using math::detail::AtVol;
using math::detail::Contract;
using types::OptionType;

// What the bounds take from the solver's contract (implied_vol.h), with room: every answer
// lies in [1e-4, 5]; it stops once the price at its volatility matches the mid to 1e-8 (of
// at most one dollar), once a Newton step moves less than 1e-8, or once its bisection's
// bracket is narrower than 1e-8; and it answers every positive price of a contract with
// time left that lies above the price at 1e-4 by more than 1e-12 of itself and at most
// 1e-12 above the price at 5.
constexpr double kMinVol = 1e-4;
constexpr double kMaxVol = 5;
constexpr double kPriceStop = 1e-7;  // ten times the solver's
constexpr double kVolStop = 1e-7;    // ten times the solver's
// The approximation of N (normal.h) lies within 7e-8 of the exact function (1.5e-7 for erf,
// halved; normal_test checks it), so a computed price lies within this share of
// S e^(-qT) + K e^(-rT) of the exact one, and a computed delta within this share of e^(-qT)
// (two of them, the solver's and a bound's), rounding included.
constexpr double kPriceError = 1.5e-7;
constexpr double kDeltaError = 1e-6;
// Far beyond what rounding leaves in a computed d1, log-moneyness or sum (some 1e-16 of the
// magnitudes involved).
constexpr double kRounding = 1e-12;
// A run of one strike must clear the solver's tests by this share of its mid to count as
// surely answered.
constexpr double kAnsweredMargin = 1e-6;
// The normal density's largest value, rounded up.
constexpr double kDensityTop = 0.4;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Facts of exact Black-Scholes used below (d1, d2 with exact N; F = S e^((r-q)T),
// x = ln(F/K), s = sigma sqrt T, d1 = x/s + s/2, d2 = d1 - s):
// (F1) Prices rise with sigma (vega = S e^(-qT) phi(d1) sqrt T = K e^(-rT) phi(d2) sqrt T > 0
//      and at most S e^(-qT) kDensityTop sqrt T); at a fixed sigma the call's falls and the
//      put's rises with K (their K-derivatives are -e^(-rT) N(d2) and e^(-rT) N(-d2)).
// (F2) d1 falls with K (by -1/(K s)); in sigma its derivative is -d2/sigma. d2 falls with
//      K and with sigma; for x <= 0 it is negative at every sigma, so d1 rises with sigma; for
//      x > 0 d1 falls while d2 > 0 and rises after, its least value being sqrt(2x) (x/s + s/2
//      >= 2 sqrt(x/2)).
// (F3) Call delta e^(-qT) N(d1) rises with sigma where d2 < 0 and falls where d2 > 0; put
//      |delta| e^(-qT) N(-d1) the other way. Parity: C - P = S e^(-qT) - K e^(-rT) and call
//      delta - put delta = e^(-qT), at every sigma.
// (F4) At a fixed price p, follow sigma_p(K) (the volatility that prices strike K at p):
//      put |delta| rises with K and call delta falls with K. For the put, dsigma/dK =
//      -N(-d2)/(K phi(d2) sqrt T), so d(d1)/dK = (-1 + d2 N(-d2)/phi(d2)) / (K s) < 0, by the
//      Mills ratio N(-u) < phi(u)/u for u > 0 (and trivially for d2 <= 0); for the call
//      dsigma/dK = N(d2)/(K phi(d2) sqrt T), d(d1)/dK = (-1 - d2 N(d2)/phi(d2)) / (K s) < 0
//      likewise. The curve exists wherever p lies strictly between the price's limits at
//      sigma -> 0 and sigma -> infinity: (0, K e^(-rT)) for a put with K <= F, (0, S e^(-qT))
//      for a call with K >= F.
//
// (S) The solver's answer. For a quote of mid m that implied_vol answers with sigma_a, the
// exact price at sigma_a lies within G = kPriceStop + E + 2 V of m, where E is the price
// error above and V = kVolStop times the largest vega. By its stop: (a) the computed price
// matched, |P~ - m| < 1e-8, so |P - m| < kPriceStop + E; (b) a Newton step from sigma moved
// less than 1e-8, |P~(sigma) - m| < 1e-8 vega <= V, and sigma_a lies within 1e-8 of sigma, so
// |P(sigma_a) - m| <= V + E + V; (c) the bisection's bracket [lo, hi] narrowed below 1e-8
// around sigma_a, where lo is 1e-4 (whose price the solver found below m) or had a computed
// price at most m, and hi is 5 (whose price it found at least m - 1e-12) or had one above m:
// so P(lo) <= m + E and P(hi) >= m - E - 1e-12, and sigma_a is within 1e-8 of both.
// Hence, with (F1), sigma_a <= any sigma whose exact price is at least m + G and >= any
// whose exact price is at most m - G, and sigma_a lies in [1e-4, 5].
//
// Everything is evaluated in a frame: the quote's own right, or through parity the other
// right, whose prices are m' = m + S e^(-qT) - K e^(-rT) (a put as a call) or
// m - S e^(-qT) + K e^(-rT) (a call as a put), exact at every sigma; the rounding of m' is in
// the slack. A run of strikes above F is seen as calls and one below F as puts (where (F4)
// and the monotone deltas of (F3) apply); one across F in its own right.

struct Expiry {
  const math::ExpiryTerms& t;

  double price_error(double strike) const {
    return kPriceError * (t.spot * t.yield_discount + strike * t.rate_discount);
  }
  // ln(F/K) as computed, and what rounding may have moved it by.
  static double moneyness(const Contract& c) { return c.log_moneyness + c.carry * c.years; }
  static double moneyness_slack(const Contract& c) {
    return kRounding * (1 + std::fabs(c.log_moneyness) + std::fabs(c.carry * c.years));
  }
  // What rounding may have moved the computed d1 at sigma by.
  static double d1_slack(const Contract& c, double sigma, double d1) {
    const double spread = sigma * c.sqrt_years;
    return kRounding *
           ((1 + std::fabs(c.log_moneyness) + (std::fabs(c.carry) + sigma * sigma) * c.years) /
                spread +
            std::fabs(d1));
  }
  // d1 at sigma, moved by its slack upward or downward, so that it bounds the exact d1.
  static double d1_above(const Contract& c, double sigma) {
    const double d1 = math::detail::d1_at(c, sigma);
    return d1 + d1_slack(c, sigma, d1);
  }
  static double d1_below(const Contract& c, double sigma) {
    const double d1 = math::detail::d1_at(c, sigma);
    return d1 - d1_slack(c, sigma, d1);
  }
  // The sign of the exact d2 at sigma, when rounding leaves no doubt.
  static bool d2_surely_positive(const Contract& c, double sigma) {
    const double d1 = math::detail::d1_at(c, sigma);
    const double spread = sigma * c.sqrt_years;
    return d1 - spread > 2 * d1_slack(c, sigma, d1) + kRounding * spread;
  }
  static bool d2_surely_negative(const Contract& c, double sigma) {
    const double d1 = math::detail::d1_at(c, sigma);
    const double spread = sigma * c.sqrt_years;
    return d1 - spread < -(2 * d1_slack(c, sigma, d1) + kRounding * spread);
  }
  // e^(-qT) N(d1) of a call and e^(-qT) N(-d1) of a put: |delta| at that (bounding) d1,
  // within the delta error of the exact value.
  double magnitude(OptionType right, double d1) const {
    return t.yield_discount * math::norm_cdf(right == OptionType::Call ? d1 : -d1);
  }
};

// How a reach may stop early: once a volatility it found gives a bound on |delta| (of `right`
// at c's strike, upward or downward) past `threshold`, which is all its caller needs; and,
// giving up, once a volatility on the far side of the least (greatest) one it seeks gives a
// bound short of it (|delta| then moves the wrong way for every volatility left, the caller
// knowing it monotone there). Inactive without a threshold. Only when it stops depends on it.
struct Goal {
  const Expiry* expiry = nullptr;
  OptionType right = OptionType::Call;
  bool upper = true;  // a bound from above (reaching up), else from below
  double threshold = 0;

  bool active() const { return expiry != nullptr; }
  double bound(const Contract& c, double sigma) const {
    const bool d1_up = (right == OptionType::Call) == upper;
    return expiry->magnitude(right,
                             d1_up ? Expiry::d1_above(c, sigma) : Expiry::d1_below(c, sigma));
  }
  bool met(const Contract& c, double sigma) const {
    return upper ? bound(c, sigma) < threshold : bound(c, sigma) > threshold;
  }
};

// The volatility reached upward (`up`): an s in (0, 5] whose computed price of `right` at c's
// strike is at least `need`, near the least such (within `tolerance` of it, relatively); or
// downward: an s in [1e-9, 5] whose computed price is at most `need`, near the largest such.
// By Newton steps kept inside the bracket found so far (bisecting when a step leaves it) from
// `start`; nothing when none is found (the end of the range falls short, the steps run out,
// or the goal is out of reach). Each answer is a point whose own evaluation passed, so a poor
// start costs steps, never soundness.
constexpr int kReachSteps = 10;
constexpr double kLeastVol = 1e-9;
double start_at(double start) { return start >= kLeastVol && start <= kMaxVol ? start : 0.25; }

std::optional<double> reach(bool up, OptionType right, const Contract& c, double need, double start,
                            double tolerance, const Goal& goal) {
  if (std::isnan(need)) return std::nullopt;
  // The bracket so far: up, the price is below need at lo (or nothing is known) and, once
  // `found`, at least need at hi; down, at most need at lo once `found`, and above it at hi
  // (or hi is the top of the search).
  double lo = up ? 0 : kLeastVol;
  double hi = kMaxVol;
  bool found = false;
  double s = start_at(start);
  for (int step = 0; step < kReachSteps; ++step) {
    const AtVol v(c, s);
    const double p = math::detail::price_at(right, c, v);
    const double vega = math::detail::vega_at(c, v);
    const double tight = tolerance * s + 1e-9;
    const double excess = up ? p - need : need - p;  // passed when >= 0
    if (excess >= 0) {
      (up ? hi : lo) = s;
      found = true;
      if ((!up && s >= kMaxVol) || excess <= vega * tight || (goal.active() && goal.met(c, s))) {
        break;
      }
    } else {
      if ((up ? s >= kMaxVol : s <= kLeastVol) || (goal.active() && !goal.met(c, s))) {
        return std::nullopt;
      }
      (up ? lo : hi) = s;
    }
    // Aimed a little past need, so that the step lands on the side that passes.
    double next = s - (p - need - (up ? 1 : -1) * vega * tight / 2) / vega;
    if (!(next > lo && next < hi)) {
      next = found ? (lo + hi) / 2 : up ? std::min(kMaxVol, 4 * s) : std::max(kLeastVol, s / 4);
    }
    s = next;
  }
  if (found) return up ? hi : lo;
  return std::nullopt;
}

}  // namespace

struct DeltaBounds::Frame {
  OptionType right;  // the right the run's prices are seen in
  double parity;     // m' = m + parity x (S e^(-qT) - K e^(-rT)): 0, +1 (put as call), -1
};

// A run of strikes in its frame: its ends, and the band of frame prices that the exact
// price of every answered quote lies in, at its own volatility (S).
struct DeltaBounds::Block {
  OptionType leg;
  Frame frame;
  enum class Side { Above, Below, Across } side = Side::Across;  // of F, surely
  Contract first, last;  // the lowest and the highest strike
  bool one = false;      // of a single strike
  double high = 0;       // every answered quote's exact frame price is at most this
  double low = 0;        // and at least this
  bool empty = true;     // no quote of the run can be answered
};

// Bounds on |delta| of the run's quotes, in the leg's own right.
struct DeltaBounds::Magnitude {
  double low = 0;
  double high = kInfinity;
};

struct DeltaBounds::Priced {
  Magnitude magnitude;
  bool premise_failed = false;  // puts below F without a `top` (see priced_bounds)
};

std::optional<DeltaBounds> DeltaBounds::of(const math::ExpiryTerms& t) {
  const bool finite = std::isfinite(t.spot) && std::isfinite(t.rate) && std::isfinite(t.yield) &&
                      std::isfinite(t.carry) && std::isfinite(t.sqrt_years) &&
                      std::isfinite(t.yield_discount) && std::isfinite(t.rate_discount);
  if (!finite || !(t.spot > 0) || !(t.years >= 1e-12 && t.years <= 1e4) ||
      !(t.yield_discount > 0) || !(t.rate_discount > 0)) {
    return std::nullopt;
  }
  return DeltaBounds(t);
}

DeltaBounds::DeltaBounds(const math::ExpiryTerms& terms)
    : terms_(terms),
      vega_slack_(kVolStop * terms.spot * terms.yield_discount * kDensityTop * terms.sqrt_years *
                  (1 + kRounding)) {}

// A run's frame and price band. The frame: calls when the lowest strike lies surely above F
// (x < 0 there, so at every strike), puts when the highest lies surely below it, else the
// quote's own right. The band: an answered quote's exact own price lies within G of its mid
// (S), and parity moves it exactly by what moves m to m', so within G plus the rounding of
// m' of m'; G takes E at the highest strike, the largest. A quote whose mid is not a positive
// number is never answered and is left out; a run without any other is empty. A run of one
// strike widens its band by kAnsweredMargin of the mid, the room its answered test needs.
DeltaBounds::Block DeltaBounds::block(OptionType right, const Quotes& quotes) const {
  const Contract first(terms_, quotes.strike(0));
  const bool one = quotes.size() == 1;
  Block b{right,
          {right, 0},
          Block::Side::Across,
          first,
          one ? first : Contract(terms_, quotes.strike(quotes.size() - 1))};
  b.one = one;
  if (Expiry::moneyness(b.first) < -Expiry::moneyness_slack(b.first)) {
    b.frame = {OptionType::Call, right == OptionType::Put ? 1.0 : 0.0};
    b.side = Block::Side::Above;
  } else if (Expiry::moneyness(b.last) > Expiry::moneyness_slack(b.last)) {
    b.frame = {OptionType::Put, right == OptionType::Call ? -1.0 : 0.0};
    b.side = Block::Side::Below;
  }
  return b;
}

void DeltaBounds::band(Block& b, const Quotes& quotes) const {
  const double forward_value = terms_.spot * terms_.yield_discount;
  double highest = -kInfinity;
  double lowest = kInfinity;
  double size = 0;
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    const market::Quote& q = quotes.all[quotes.at[i]];
    const double m = (q.bid + q.ask) / 2;
    if (!(m > 0 && m < kInfinity)) continue;
    const double framed = m + b.frame.parity * (forward_value - q.strike * terms_.rate_discount);
    highest = std::max(highest, framed);
    lowest = std::min(lowest, framed);
    size = std::max(size, std::fabs(m) + std::fabs(framed));
  }
  if (highest == -kInfinity) return;
  b.empty = false;
  const double expiry_size = forward_value + b.last.strike * terms_.rate_discount;
  double slack = kPriceStop + 2 * vega_slack_ + Expiry{terms_}.price_error(b.last.strike) +
                 kRounding * (size + expiry_size);
  if (b.one) slack += kAnsweredMargin * quotes.mid(0);
  b.high = highest + slack;
  b.low = lowest - slack;
}

// Bounds that need no price: every answer lies in [1e-4, 5] (S), so over the run d1 lies in
// the range d1_range takes over [1e-4, 5].
DeltaBounds::Magnitude DeltaBounds::free_bounds(const Block& b) const {
  return from_d1(b, d1_range(b, kMinVol, kMaxVol));
}

// d1 over the run's strikes and sigma in [bottom, top] (F2): highest at the lowest strike, at
// one end of the sigma range (d1 in sigma falls, then rises, or only rises); lowest at the
// highest strike: at top when d2 > 0 there (so on all of (0, top]), at bottom when d2 < 0 there
// (so on all of [bottom, infinity)), otherwise no lower than sqrt(2x) (x > 0 then, as d2 > 0
// at bottom) nor than d1 at bottom (should x <= 0 after all).
DeltaBounds::D1Range DeltaBounds::d1_range(const Block& b, double bottom, double top) const {
  D1Range r;
  r.high = std::max(Expiry::d1_above(b.first, bottom), Expiry::d1_above(b.first, top));
  if (Expiry::d2_surely_positive(b.last, top)) {
    r.low = Expiry::d1_below(b.last, top);
  } else if (Expiry::d2_surely_negative(b.last, bottom)) {
    r.low = Expiry::d1_below(b.last, bottom);
  } else {
    const double x = Expiry::moneyness(b.last) - Expiry::moneyness_slack(b.last);
    r.low = std::min(Expiry::d1_below(b.last, bottom),
                     std::sqrt(2 * std::max(x, 0.0)) * (1 - kRounding));
  }
  return r;
}

// |delta| in the leg's right from d1 bounds: a call's rises with d1, a put's falls.
DeltaBounds::Magnitude DeltaBounds::from_d1(const Block& b, const D1Range& r) const {
  const Expiry e{terms_};
  if (b.leg == OptionType::Call) return {e.magnitude(b.leg, r.low), e.magnitude(b.leg, r.high)};
  return {e.magnitude(b.leg, r.high), e.magnitude(b.leg, r.low)};
}

// How closely a reach approaches the least (greatest) volatility it seeks: closely for one
// strike, whose bounds decide between contenders; loosely for a run, whose reach can stop as
// soon as its goal is met.
constexpr double kOneTolerance = 1e-5;
constexpr double kRunTolerance = 1e-3;

// The reaches at a run's two ends (one end for a run of one strike), each found at most once
// per evaluation, from the guesses, which they update.
struct DeltaBounds::Reaches {
  Reaches(const DeltaBounds& bounds, const Block& b, Guesses& guesses, bool tight)
      : expiry{bounds.terms_}, b(b), guesses(guesses), tight(tight) {}

  const Expiry expiry;
  const Block& b;
  Guesses& guesses;
  // Close reaches without goals (for a strike that contends), or loose ones that stop at
  // their goals (for a run, or a strike that may yet be set aside).
  const bool tight;
  std::optional<double> found_up[2], found_down[2];
  bool tried_up[2] = {false, false}, tried_down[2] = {false, false};

  const Contract& end(int i) const { return i == 0 ? b.first : b.last; }
  double tolerance() const { return tight ? kOneTolerance : kRunTolerance; }
  // A volatility whose exact frame price at end i is at least b.high (its computed price
  // at least b.high + E).
  std::optional<double> up(int i, const Goal& goal = {}) {
    if (b.one) i = 0;
    if (!tried_up[i]) {
      tried_up[i] = true;
      const Contract& c = end(i);
      found_up[i] = reach(true, b.frame.right, c, b.high + expiry.price_error(c.strike),
                          guesses.up[i], tolerance(), goal);
      if (found_up[i]) guesses.up[i] = *found_up[i];
    }
    return found_up[i];
  }
  // One whose exact frame price at end i is at most b.low.
  std::optional<double> down(int i, const Goal& goal = {}) {
    if (b.one) i = 0;
    if (!tried_down[i]) {
      tried_down[i] = true;
      const Contract& c = end(i);
      found_down[i] = reach(false, b.frame.right, c, b.low - expiry.price_error(c.strike),
                            guesses.down[i], tolerance(), goal);
      if (found_down[i]) guesses.down[i] = *found_down[i];
    }
    return found_down[i];
  }
};

// Bounds from prices, on the side or sides asked for (of the leg's |delta|); `want` holds
// the thresholds past which a side's bound would do (not numbers when any bound will do).
//
// Through the frame (F4 with F3), for a run surely above F seen as calls or surely below it
// seen as puts. Take an answered quote at strike K, with its exact frame price p (within the
// band [b.low, b.high], S) at its answer sigma_a; its |delta| is the frame's at (sigma_a, K).
// - Upper. Follow the level p from K towards the end E where |delta| at that price is
//   largest (F4): the lowest strike for calls, the highest for puts, where the frame's price
//   at a fixed sigma is higher (F1), so that the curve's sigma falls to some s_E <= sigma_a
//   <= 5 and p stays inside the limits of (F4) (p > 0, below the price at infinite sigma).
//   Then |delta| at (s_E, E) is at most |delta| at (U, E) for any U >= s_E over which
//   |delta| at E rises with sigma: a reach up at E (exact price >= b.high >= p, so U >= s_E by
//   F1) or 5 (>= sigma_a >= s_E); rising for calls at every sigma (d2 < 0, F2, F3), for puts
//   up to U when d2(U, E) > 0 (d2 falls with sigma, F2).
// - Lower. Follow p to the other end E' (where the price at a fixed sigma is lower), where
//   |delta| at that price is least; the curve's sigma rises to s_E' >= sigma_a. Then |delta|
//   at (s_E', E') is at least |delta| at (L, E') for a reach down L at E' (exact price <=
//   b.low <= p, so L <= s_E') over which |delta| rises with sigma: for calls always; for
//   puts when d2(top, E') > 0 for a reach up `top` at E' (exact price >= b.high >= p, so
//   s_E' <= top, which also keeps p below the put's limit K e^(-rT) along the curve).
// A put seen as a call, or a call as a put, has |delta| = e^(-qT) - the frame's (F3).
//
// Plainly (F1, F2): every answer lies in [bottom, top], top a reach up at the run's cheapest
// strike in the frame (the highest for calls, the lowest for puts) or 5, bottom a reach down at
// the dearest or 1e-4; d1_range then bounds d1 at any strike and answer.
DeltaBounds::Priced DeltaBounds::priced_bounds(Reaches& r, bool high, bool low,
                                               const Wanted& want) const {
  const Block& b = r.b;
  const Expiry& e = r.expiry;
  const double discount = terms_.yield_discount;
  const bool mirrored = b.frame.parity != 0;
  const bool frame_high = mirrored ? low : high;  // sides asked of the frame's |delta|
  const bool frame_low = mirrored ? high : low;
  // The frame's thresholds: |delta| = e^(-qT) - the frame's when mirrored.
  const double high_below = mirrored ? discount - want.low_above : want.high_below;
  const double low_above = mirrored ? discount - want.high_below : want.low_above;
  const auto goal = [&](bool upper) {
    const double threshold = upper ? high_below : low_above;
    return std::isnan(threshold) || r.tight ? Goal{}
                                            : Goal{&r.expiry, b.frame.right, upper, threshold};
  };
  std::optional<double> f_high, f_low;
  Priced out;
  if (b.side == Block::Side::Above) {
    if (frame_high) {
      const double sigma = r.up(0, goal(true)).value_or(kMaxVol);
      f_high = e.magnitude(OptionType::Call, Expiry::d1_above(b.first, sigma));
    }
    if (frame_low) {
      const std::optional<double> sigma = r.down(1, goal(false));
      f_low = sigma ? e.magnitude(OptionType::Call, Expiry::d1_below(b.last, *sigma)) : 0.0;
    }
  } else if (b.side == Block::Side::Below) {
    if (frame_high) {
      const std::optional<double> reached = r.up(1, goal(true));
      const double sigma = reached.value_or(kMaxVol);
      if (Expiry::d2_surely_positive(b.last, sigma)) {
        f_high = e.magnitude(OptionType::Put, Expiry::d1_below(b.last, sigma));
      } else {
        out.premise_failed = true;
      }
    }
    if (frame_low) {
      const std::optional<double> top = r.up(0);
      if (top && Expiry::d2_surely_positive(b.first, *top)) {
        const std::optional<double> sigma = r.down(0, goal(false));
        f_low = sigma ? e.magnitude(OptionType::Put, Expiry::d1_above(b.first, *sigma)) : 0.0;
      } else {
        out.premise_failed = true;
      }
    }
  }
  Magnitude& m = out.magnitude;
  if (f_high || f_low) {
    const double upper = f_high.value_or(kInfinity);
    const double lower = f_low.value_or(0.0);
    m = mirrored ? Magnitude{discount - upper, discount - lower} : Magnitude{lower, upper};
  }
  // The plain bounds for a side the frame could not give.
  const bool missing_high = high && !(mirrored ? f_low : f_high);
  const bool missing_low = low && !(mirrored ? f_high : f_low);
  if (missing_high || missing_low) {
    const bool calls = b.frame.right == OptionType::Call;
    const double top = std::min(r.up(calls ? 1 : 0).value_or(kMaxVol), kMaxVol);
    const double bottom = std::max(r.down(calls ? 0 : 1).value_or(kMinVol), kMinVol);
    const Magnitude plain = from_d1(b, d1_range(b, bottom, top));
    m.low = std::max(m.low, plain.low);
    m.high = std::min(m.high, plain.high);
  }
  return out;
}

// Where to split a run that was not set aside, when its evaluation shows where: at F for a
// run across it (a strike too near F to tell goes alone); for puts below F whose |delta| could
// not be shown monotone, before the strike nearest F, where d2 is nearest to changing sign.
// 0: nowhere in particular.
std::size_t DeltaBounds::split(const Quotes& quotes, const Block& b, bool premise_failed) const {
  std::size_t at = 0;
  if (b.side == Block::Side::Across) {
    // The number of leading strikes surely below F.
    std::size_t lo = 0, hi = quotes.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const Contract c(terms_, quotes.strike(mid));
      if (Expiry::moneyness(c) > Expiry::moneyness_slack(c)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    at = lo == 0 ? 1 : lo;
  } else if (premise_failed && b.side == Block::Side::Below) {
    at = quotes.size() - 1;
  }
  return at < quotes.size() ? at : 0;
}

DeltaBounds::Distance DeltaBounds::run(OptionType right, const Quotes& quotes, double target,
                                       double beat, bool below_target, Guesses& guesses,
                                       bool close) const {
  Block b = block(right, quotes);
  const int side = b.side == Block::Side::Below ? -1 : b.side == Block::Side::Above ? 1 : 0;
  // |delta| as the solver computes it lies within kDeltaError e^(-qT) of the exact value at
  // its answer, and each bound within as much of its exact value; what follows is exact
  // rounding of monotone operations, so the distances bound the computed distance.
  const double error = kDeltaError * terms_.yield_discount;
  const auto distance = [&](Magnitude m) {
    Distance d;
    d.side = side;
    if (std::isnan(m.low) || std::isnan(m.high)) return d;
    const double low = std::max(m.low - error, 0.0);
    const double high = m.high + error;
    d.low = high < target ? target - high : low > target ? low - target : 0.0;
    d.high = std::max(target - low, high - target);
    return d;
  };
  const auto meet = [](Magnitude a, Magnitude c) {
    return Magnitude{std::max(a.low, c.low), std::min(a.high, c.high)};
  };
  const Distance empty{kInfinity, kInfinity, false, 0, side};
  Magnitude m;
  if (!b.one) {
    // The free bounds hold for every answered quote whatever the mids, so they need no look
    // at the quotes' prices.
    m = free_bounds(b);
    if (const Distance d = distance(m); d.low > beat) return d;
    band(b, quotes);
    if (b.empty) return empty;
    Reaches reaches(*this, b, guesses, false);
    // What a side's bound must pass to set the run aside.
    const Wanted want{target - beat - error, target + beat + error};
    const Priced first = priced_bounds(reaches, below_target, !below_target, want);
    m = meet(m, first.magnitude);
    Distance d = distance(m);
    if (d.low > beat) return d;
    const Priced second = priced_bounds(reaches, !below_target, below_target, want);
    d = distance(meet(m, second.magnitude));
    if (!(d.low > beat)) {
      d.split = split(quotes, b, first.premise_failed || second.premise_failed);
    }
    return d;
  }
  band(b, quotes);
  if (b.empty) return empty;
  // First, against a known candidate, the side expected, loosely: a strike that is no
  // contender needs no more.
  if (beat < kInfinity) {
    Reaches loose(*this, b, guesses, false);
    const Wanted want{target - beat - error, target + beat + error};
    const Distance d =
        distance(meet(m, priced_bounds(loose, below_target, !below_target, want).magnitude));
    if (d.low > beat) return d;
  }
  // A contender: both sides, closely (unless asked otherwise).
  Reaches reaches(*this, b, guesses, close);
  const Wanted any{kNan, kNan};
  m = meet(m, priced_bounds(reaches, true, true, any).magnitude);
  Distance d = distance(m);
  // Surely answered (implied_vol.h): its mid is a positive number, T > 0, and, with the band
  // widened by kAnsweredMargin of the mid, the price at 1e-4 lies below m by more than that
  // margin (P~(1e-4) <= P(1e-4) + E <= P(down) + E <= b.low + E + rounding, with down >= 1e-4)
  // and the price at 5 above m (P~(5) >= P(up) - E >= b.high - E, with up <= 5): the solver's
  // tests pass with room to spare, whichever frame the run was seen in (parity is exact).
  const std::optional<double> up = reaches.up(0);
  const std::optional<double> down = reaches.down(0);
  d.answered = up && *up <= kMaxVol && down && *down >= kMinVol;
  return d;
}

double DeltaBounds::volatility_near(OptionType right, double strike, double mid) const {
  const Contract c(terms_, strike);
  return reach(true, right, c, mid, 0.25, kOneTolerance, Goal{}).value_or(0.25);
}

double DeltaBounds::delta_at(OptionType right, double strike, double sigma) const {
  const Contract c(terms_, strike);
  return Expiry{terms_}.magnitude(right, math::detail::d1_at(c, sigma));
}

}  // namespace engine::sim
