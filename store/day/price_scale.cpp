#include "store/day/price_scale.h"

#include <cmath>
#include <limits>

namespace store::day {

namespace {

constexpr std::int32_t kScales[] = {100, 1000, 10000};

}  // namespace

std::int64_t scaled_price(double price, std::int32_t scale) {
  return static_cast<std::int64_t>(std::round(price * scale));
}

bool passes_at(double price, std::int32_t scale) {
  if (!std::isfinite(price)) return false;
  const double r = std::round(price * scale);
  // Compared as doubles first: a product beyond the 64-bit range must not be converted.
  if (std::fabs(r) > std::numeric_limits<std::int32_t>::max()) return false;
  return r / scale == price;
}

std::optional<std::int32_t> choose_price_scale(
    std::span<const engine::market::Snapshot* const> snapshots) {
  // One bit per scale still passed by every price seen; a price can pass at a small scale
  // and fail at a larger one (the integer grows past 32 bits), so each is tracked.
  unsigned alive = 0b111;
  for (const engine::market::Snapshot* snapshot : snapshots) {
    for (const engine::market::Quote& q : snapshot->quotes) {
      for (unsigned i = 0; i < 3; ++i) {
        const unsigned bit = 1u << i;
        if ((alive & bit) && !(passes_at(q.bid, kScales[i]) && passes_at(q.ask, kScales[i]))) {
          alive &= ~bit;
        }
      }
      if (alive == 0) return std::nullopt;
    }
  }
  for (unsigned i = 0; i < 3; ++i) {
    if (alive & (1u << i)) return kScales[i];
  }
  return std::nullopt;
}

}  // namespace store::day
