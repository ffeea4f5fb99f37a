#include "databento/parity.h"

#include <cmath>

namespace databento::parity {
namespace {

struct Choice {
  Key key;
  double call;
  double put;
};

// The nearest expiry's pair with the smallest call-put gap; the map's order makes the
// first expiry seen the nearest and the first strike seen the lowest.
std::optional<Choice> choose(const std::map<Key, Pair>& pairs) {
  std::optional<Choice> best;
  for (const auto& [key, pair] : pairs) {
    if (!pair.call || !pair.put) continue;
    if (best && key.expiry != best->key.expiry) break;
    if (!best || std::fabs(*pair.call - *pair.put) < std::fabs(best->call - best->put)) {
      best = Choice{.key = key, .call = *pair.call, .put = *pair.put};
    }
  }
  return best;
}

double years_to_expiry(engine::market::Timestamp bar, engine::market::DayNumber expiry) {
  const std::int64_t minutes =
      (std::int64_t{expiry} - bar.date) * 1440 - std::int64_t{bar.minute_et} + 960;
  const double years = static_cast<double>(minutes) / 1440.0 / 365.0;
  return years < 0 ? 0.0 : years;
}

}  // namespace

std::vector<Spot> parity_spots(const Bars& bars, double rate, double dividend_yield) {
  std::vector<Spot> spots;
  spots.reserve(bars.size());
  for (const auto& [bar, pairs] : bars) {
    const std::optional<Choice> choice = choose(pairs);
    if (!choice) continue;
    const double t = years_to_expiry(bar, choice->key.expiry);
    const double spot = (choice->call - choice->put + choice->key.strike() * std::exp(-rate * t)) *
                        std::exp(dividend_yield * t);
    if (std::isfinite(spot) && spot > 0) spots.emplace_back(bar, spot);
  }
  return spots;
}

}  // namespace databento::parity
