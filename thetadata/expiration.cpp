#include "thetadata/expiration.h"

#include "engine/market/calendar.h"

namespace thetadata {
namespace {

constexpr int kFriday = 5;
constexpr int kSaturday = 6;

}  // namespace

engine::market::DayNumber expiry_of_listed(engine::market::DayNumber listed) {
  return engine::market::day_of_week(listed) == kSaturday ? listed - 1 : listed;
}

std::int64_t listed_horizon(std::int64_t day) {
  return engine::market::day_of_week(day) == kFriday ? day + 1 : day;
}

}  // namespace thetadata
