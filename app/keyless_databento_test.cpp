/*
 * Checks that full_surface changes only the interval and expiry reach of a request.
 */
#include "app/keyless_databento.h"

#include <gtest/gtest.h>

namespace quandrel_lib {
namespace {

TEST(FullSurface, WidensToOneMinuteBarsAndEveryExpiryKeepingTheRest) {
  // Every field is given a value, so one lost in the copy would fail the comparison.
  const feed::ChainRequest request{.option_root = "SPXW",
                                   .underlying = feed::underlying::Stock{"SPY"},
                                   .start = 19800,
                                   .end = 19830,
                                   .interval_minutes = 15,
                                   .max_dte = 60,
                                   .session_start_minute = 575,
                                   .session_end_minute = 955,
                                   .rate = 0.04,
                                   .dividend_yield = 0.012};
  // Built by copying and changing only the two widened fields, 15 to 1 and 60 to 3660.
  feed::ChainRequest expected = request;
  expected.interval_minutes = 1;
  expected.max_dte = 3660;
  EXPECT_EQ(full_surface(request), expected);
}

}  // namespace
}  // namespace quandrel_lib
