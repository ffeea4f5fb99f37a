#include "engine/synth/synth_chain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <span>

#include "engine/market/calendar.h"
#include "engine/market/prefault.h"
#include "engine/math/black_scholes.h"
#include "engine/synth/normal_draws.h"

namespace engine::synth {

namespace {

using market::DayNumber;
using market::MinuteOfDay;
using market::Quote;
using market::Snapshot;
using types::OptionType;

constexpr std::uint64_t kSnapshotBytes = sizeof(Snapshot);
constexpr std::uint64_t kQuoteBytes = sizeof(Quote);
constexpr std::uint64_t kSessionMinutes = market::kSessionEndMinute - market::kSessionStartMinute;
// sqrt(1050 / (365 x 1440)): the 17.5 hours from 16:00 to the next 09:30 in years.
constexpr double kOvernightYearsRoot = 0.04469582637089473;
// Strike indices are kept within int64 with room for the loop's last increment; no
// allowed chain comes near 2^62 strikes.
constexpr std::uint64_t kMaxStrikeIndex = std::uint64_t{1} << 62;

// Bars at 570, 570 + step, ... below 960, then 960.
std::uint64_t bars_per_day(std::uint64_t step) { return (kSessionMinutes + step - 1) / step + 1; }

// The first `sessions` weekdays from `start`, in 64-bit day arithmetic so that the list
// ends at the last 32-bit day number instead of wrapping. TooLarge once more than
// `max_days` would be needed.
std::expected<std::vector<DayNumber>, SynthError> chain_days(DayNumber start,
                                                             std::uint64_t sessions,
                                                             std::uint64_t max_days) {
  std::vector<DayNumber> days;
  constexpr std::int64_t kLastDay = std::numeric_limits<DayNumber>::max();
  for (std::int64_t d = start; days.size() < sessions && d <= kLastDay; ++d) {
    const auto day = static_cast<DayNumber>(d);
    if (!market::is_weekday(day)) continue;
    if (days.size() == max_days) return std::unexpected(SynthError::TooLarge);
    days.push_back(day);
  }
  return days;
}

// The day's strikes, centre + l x step for l = -each_side..each_side, keeping those above
// 0, ascending. False when more than `limit` would be kept. A negative step lists the same
// strikes as its magnitude (rounding halves away from zero is odd, so the centre is the
// same), so the grid is built from the magnitude and ascends whatever the step's sign.
// Strikes are monotone in l, which lets the loop skip the non-positive ones without
// visiting them.
bool strike_grid(double spot, double signed_step, std::uint64_t each_side, std::uint64_t limit,
                 std::vector<double>& grid) {
  grid.clear();
  const double step = std::fabs(signed_step);
  const double centre = std::round(spot / step) * step;
  // Not a number (a step of 0 or an infinite one) or minus infinity: no strike is above 0.
  if (!(centre > -std::numeric_limits<double>::infinity())) return true;
  const auto n = static_cast<std::int64_t>(std::min(each_side, kMaxStrikeIndex));
  std::int64_t l = -n;
  if (step > 0 && std::isfinite(centre)) {
    // Every l below the boundary -centre / step gives a strike <= 0; start just under it.
    const double first = std::floor(-centre / step) - 2;
    if (first > static_cast<double>(n)) return true;
    if (first > static_cast<double>(l)) l = static_cast<std::int64_t>(first);
  }
  for (; l <= n; ++l) {
    const double strike = centre + static_cast<double>(l) * step;
    if (!(strike > 0)) continue;
    if (grid.size() == limit) return false;
    grid.push_back(strike);
  }
  return true;
}

// One bar's quotes, by expiry, then strike, the call before the put, into the room reserved
// for them.
void fill_quotes(const SynthConfig& s, const std::vector<DayNumber>& expiries,
                 const std::vector<double>& grid, Snapshot& snap) {
  const auto quote = [&](OptionType right, double price, double strike, DayNumber expiry) {
    // fmax: a price that is not a number gets the minimum half spread and a bid of 0.
    const double half = std::fmax(price * s.spread_pct * 0.5, s.min_half_spread);
    snap.quotes.push_back(Quote{.strike = strike,
                                .bid = std::fmax(price - half, 0.0),
                                .ask = price + half,
                                .expiry = expiry,
                                .right = right});
  };
  for (const DayNumber expiry : expiries) {
    const double years =
        std::fmax(market::years_to_expiry(snap.time.date, snap.time.minute_et, expiry), 0.0);
    const math::ExpiryTerms terms(snap.spot, years, s.rate, s.dividend_yield);
    for (const double strike : grid) {
      const math::CallPut price = math::bs_call_put(terms, strike, s.implied_vol);
      quote(OptionType::Call, price.call, strike, expiry);
      quote(OptionType::Put, price.put, strike, expiry);
    }
  }
}

std::expected<std::vector<Snapshot>, SynthError> build(const SynthConfig& s) {
  const std::uint64_t step = std::max<std::uint64_t>(s.bar_minutes, 1);
  const std::uint64_t bars = bars_per_day(step);
  auto days = chain_days(s.start_date, s.sessions, kMaxChainBytes / (bars * kSnapshotBytes));
  if (!days) return std::unexpected(days.error());
  const std::uint64_t n = days->size();

  const double bar_vol =
      s.annual_vol * std::sqrt(static_cast<double>(step) / static_cast<double>(365 * 1440));
  const double night_vol = s.annual_vol * kOvernightYearsRoot;
  NormalDraws draws(s.seed);
  double spot = s.start_spot;

  std::vector<Snapshot> chain;
  chain.reserve(n * bars);
  std::uint64_t budget = kMaxChainBytes;
  std::vector<double> grid;
  std::vector<DayNumber> expiries;
  for (std::uint64_t k = 0; k < n; ++k) {
    const DayNumber day = (*days)[k];
    if (k > 0) spot *= std::exp(draws.next() * night_vol - night_vol * night_vol / 2);

    // min(k + expiries_ahead, n) without overflowing for any expiries_ahead.
    const std::uint64_t listed = std::min(s.expiries_ahead, n - k);
    expiries.assign(days->begin() + static_cast<std::ptrdiff_t>(k),
                    days->begin() + static_cast<std::ptrdiff_t>(k + listed));
    grid.clear();
    const std::uint64_t per_bar = budget / bars;
    if (per_bar < kSnapshotBytes) return std::unexpected(SynthError::TooLarge);
    if (listed > 0) {
      const std::uint64_t strike_limit = (per_bar - kSnapshotBytes) / kQuoteBytes / (2 * listed);
      if (!strike_grid(spot, s.strike_step, s.strikes_each_side, strike_limit, grid)) {
        return std::unexpected(SynthError::TooLarge);
      }
    }
    budget -= bars * (kSnapshotBytes + 2 * listed * grid.size() * kQuoteBytes);

    // The day's bars with room for their quotes, faulted in at once, then filled.
    const std::size_t first = chain.size();
    for (std::uint64_t minute = market::kSessionStartMinute;;
         minute = std::min<std::uint64_t>(minute + step, market::kSessionEndMinute)) {
      Snapshot& snap = chain.emplace_back();
      snap.time = {day, static_cast<MinuteOfDay>(minute)};
      snap.rate = s.rate;
      snap.dividend_yield = s.dividend_yield;
      snap.quotes.reserve(expiries.size() * grid.size() * 2);
      if (minute >= market::kSessionEndMinute) break;
    }
    market::prefault_quote_lists(std::span(chain).subspan(first));
    for (std::size_t b = first; b < chain.size(); ++b) {
      if (b > first) spot *= std::exp(draws.next() * bar_vol - bar_vol * bar_vol / 2);
      chain[b].spot = spot;
      fill_quotes(s, expiries, grid, chain[b]);
    }
  }
  return chain;
}

}  // namespace

std::expected<std::vector<Snapshot>, SynthError> synth_chain(const SynthConfig& settings) {
  try {
    return build(settings);
  } catch (const std::bad_alloc&) {
    return std::unexpected(SynthError::OutOfMemory);
  }
}

}  // namespace engine::synth
