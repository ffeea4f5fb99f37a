/*
 * Turns a listed expiration day into the day the engine treats as its expiry, and gives the latest
 * listed day that expires by a given day, using the weekday and that year's Good Friday.
 */
#include "thetadata/expiration.h"

#include "engine/market/calendar.h"

namespace thetadata {
namespace {

constexpr int kThursday = 4;
constexpr int kFriday = 5;
constexpr int kSaturday = 6;

bool is_good_friday(std::int64_t day) {
  return day == engine::market::good_friday(engine::market::civil_from_days(day).year);
}

}  // namespace

engine::market::DayNumber expiry_of_listed(engine::market::DayNumber listed) {
  if (engine::market::day_of_week(listed) != kSaturday) return listed;
  return is_good_friday(std::int64_t{listed} - 1) ? listed - 2 : listed - 1;
}

std::int64_t listed_horizon(std::int64_t day) {
  const int weekday = engine::market::day_of_week(day);
  // A Friday's horizon takes in the Saturday listing that expires on it: 2012-06-15 gives the
  // 16th.
  if (weekday == kFriday) return day + 1;
  if (weekday == kThursday && is_good_friday(day + 1)) return day + 2;
  return day;
}

}  // namespace thetadata
