#include "databento/retry_after.h"

#include <gtest/gtest.h>

namespace databento::retry_after {
namespace {

using std::chrono::milliseconds;

// 2024-03-08 14:31:00.250 UTC, a Friday.
const std::chrono::system_clock::time_point kNow{milliseconds(1709908260250)};

TEST(RetryAfter, ReadsDelaySecondsAndEveryFormOfHttpDate) {
  const struct {
    const char* value;
    std::optional<milliseconds> wait;
  } cases[] = {
      {"5", milliseconds(5000)},
      {"0", milliseconds(0)},
      {"120", milliseconds(120'000)},
      {"99999999999999999999999", milliseconds(365LL * 86400 * 1000)},  // a year at most
      {"Fri, 08 Mar 2024 14:31:05 GMT", milliseconds(4750)},  // from now, to the millisecond
      {"Friday, 08-Mar-24 14:31:05 GMT", milliseconds(4750)},
      {"Fri Mar  8 14:31:05 2024", milliseconds(4750)},
      {"Sat, 09 Mar 2024 00:00:00 GMT", milliseconds((9 * 3600 + 28 * 60 + 59) * 1000 + 750)},
      {"Fri, 08 Mar 2024 14:30:00 GMT", milliseconds(0)},   // already past
      {"Friday, 08-Mar-75 14:31:05 GMT", milliseconds(0)},  // 1975: 2075 is over 50 years ahead
      // Neither form.
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"5.5", std::nullopt},
      {" 5", std::nullopt},
      {"soon", std::nullopt},
      {"Fri, 08 Mar 2024 14:31:05 UTC", std::nullopt},
      {"Fri, 8 Mar 2024 14:31:05 GMT", std::nullopt},
      {"Fri, 08 March 2024 14:31:05 GMT", std::nullopt},
      {"Fri, 08 Mar 2024 24:31:05 GMT", std::nullopt},
      {"Fri, 08 Mar 2024 14:31:05 GMT ", std::nullopt},
      {"Fri Mar 8 14:31:05 2024", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wait(c.value, kNow), c.wait) << '"' << c.value << '"';
}

}  // namespace
}  // namespace databento::retry_after
