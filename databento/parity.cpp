#include "databento/parity.h"

#include <algorithm>
#include <cmath>

#include "engine/market/calendar.h"

namespace databento::parity {
namespace {

struct Choice {
  Key key;
  double call;
  double put;
};

// The nearest expiry's pair with the smallest call-put gap; the pairs' order makes the
// first expiry seen the nearest and the first strike seen the lowest.
std::optional<Choice> choose(const BarPairs& pairs) {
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

}  // namespace

std::vector<Spot> parity_spots(const Bars& bars, double rate, double dividend_yield) {
  std::vector<Spot> spots;
  spots.reserve(bars.size());
  for (const auto& [bar, pairs] : bars) {
    const std::optional<Choice> choice = choose(pairs);
    if (!choice) continue;
    // Past 16:00 of the expiry day the option has no time left, not negative time.
    const double t =
        std::max(engine::market::years_to_expiry(bar.date, bar.minute_et, choice->key.expiry), 0.0);
    const double spot = (choice->call - choice->put + choice->key.strike() * std::exp(-rate * t)) *
                        std::exp(dividend_yield * t);
    if (std::isfinite(spot) && spot > 0) spots.emplace_back(bar, spot);
  }
  return spots;
}

}  // namespace databento::parity
