#include "thetadata/expiration.h"

#include <gtest/gtest.h>

#include "engine/market/calendar.h"

namespace thetadata {
namespace {

using engine::market::days_from_civil;

// June 2012: the monthly is listed on Saturday the 16th and trades last on Friday the 15th;
// April 2014: listed on Saturday the 19th, it trades last on Thursday the 17th, Good Friday
// being the 18th.
TEST(Expiration, ASaturdayListingExpiresOnItsLastTradingDay) {
  const struct {
    engine::market::DayNumber listed, expiry;
  } cases[] = {
      {days_from_civil(2012, 6, 16), days_from_civil(2012, 6, 15)},  // Saturday
      {days_from_civil(2012, 6, 15), days_from_civil(2012, 6, 15)},  // Friday
      {days_from_civil(2012, 6, 17), days_from_civil(2012, 6, 17)},  // Sunday
      {days_from_civil(2012, 6, 18), days_from_civil(2012, 6, 18)},  // Monday
      {days_from_civil(2024, 1, 19), days_from_civil(2024, 1, 19)},  // a Friday monthly
      {2, 1},                                                        // 1970-01-03
      {-5, -6},                                                      // 1969-12-27
      // Saturdays after Good Friday: the Thursday before. The week before: the Friday.
      {days_from_civil(2014, 4, 19), days_from_civil(2014, 4, 17)},
      {days_from_civil(2000, 4, 22), days_from_civil(2000, 4, 20)},
      {days_from_civil(2003, 4, 19), days_from_civil(2003, 4, 17)},
      {days_from_civil(2008, 3, 22), days_from_civil(2008, 3, 20)},
      {days_from_civil(2014, 4, 12), days_from_civil(2014, 4, 11)},
      {days_from_civil(2014, 4, 17), days_from_civil(2014, 4, 17)},  // a Thursday
  };
  for (const auto& c : cases) EXPECT_EQ(expiry_of_listed(c.listed), c.expiry) << c.listed;
}

// A listed day lies within the horizon exactly when its option expires by the day, in
// an ordinary June and around Good Friday (on which nothing is listed: the market is shut).
TEST(Expiration, TheListedHorizonHoldsWhatExpiresByTheDay) {
  for (const std::int64_t first : {days_from_civil(2012, 6, 10), days_from_civil(2014, 4, 6)}) {
    for (std::int64_t day = first; day < first + 14; ++day) {
      for (auto listed = static_cast<engine::market::DayNumber>(first); listed < first + 21;
           ++listed) {
        if (listed == engine::market::good_friday(2014)) continue;
        EXPECT_EQ(listed <= listed_horizon(day), expiry_of_listed(listed) <= day)
            << day << " " << listed;
      }
    }
  }
  EXPECT_EQ(listed_horizon(days_from_civil(2012, 6, 15)), days_from_civil(2012, 6, 16));
  EXPECT_EQ(listed_horizon(days_from_civil(2014, 4, 17)), days_from_civil(2014, 4, 19));
  EXPECT_EQ(listed_horizon(days_from_civil(2014, 4, 18)), days_from_civil(2014, 4, 19));
  EXPECT_EQ(listed_horizon(2147483647), 2147483648);  // INT32_MAX is a Friday
}

}  // namespace
}  // namespace thetadata
