/*
 * Checks the request URLs an Endpoint builds for each API version: the one-day and per-expiry
 * option quote forms, expiration lists and underlying prices, for index and stock underlyings.
 * Each test starts from the chain request made by `request` and changes single fields before
 * asking for a URL, so each expected text follows from those few values. One test pins how the
 * one-day form widens max_dte, and another that symbols are percent-encoded.
 */
#include "thetadata/urls.h"

#include <gtest/gtest.h>

#include "engine/market/calendar.h"

namespace thetadata {
namespace {

using engine::market::days_from_civil;

// Three trading days, 2024-01-03 to 2024-01-05, of one-minute quotes. Session minutes 570 and 960
// are 09:30 and 16:00, which the URLs show as 09:30:00.000 and 16:00:00.000, or in version 2 as
// 34200000 and 57600000 ms.
feed::ChainRequest request(feed::Underlying underlying = feed::underlying::Index{"SPX"}) {
  feed::ChainRequest r;
  r.option_root = "SPXW";
  r.underlying = std::move(underlying);
  r.start = days_from_civil(2024, 1, 3);
  r.end = days_from_civil(2024, 1, 5);
  r.interval_minutes = 1;
  r.max_dte = 2;
  r.session_start_minute = 570;
  r.session_end_minute = 960;
  return r;
}

TEST(Urls, VersionThreeForms) {
  const Endpoint v3(ApiVersion::V3, "http://127.0.0.1:25503");
  feed::ChainRequest r = request();
  EXPECT_EQ(v3.one_day_quotes(r, days_from_civil(2024, 1, 4)),
            "http://127.0.0.1:25503/v3/option/history/quote?symbol=SPXW&expiration=*"
            "&date=20240104&max_dte=2&interval=1m&start_time=09:30:00.000"
            "&end_time=16:00:00.000&format=json");
  EXPECT_EQ(v3.expirations("SPXW"),
            "http://127.0.0.1:25503/v3/option/list/expirations?symbol=SPXW&format=json");
  // Sixty minutes is written as 1h, where one minute was written as 1m.
  r.interval_minutes = 60;
  EXPECT_EQ(v3.expiry_quotes(r, days_from_civil(2024, 1, 19)),
            "http://127.0.0.1:25503/v3/option/history/quote?symbol=SPXW&expiration=20240119"
            "&interval=1h&start_date=20240103&end_date=20240105&start_time=09:30:00.000"
            "&end_time=16:00:00.000&format=json");
  EXPECT_EQ(v3.underlying_prices(r),
            "http://127.0.0.1:25503/v3/index/history/price?symbol=SPX&interval=1h"
            "&start_date=20240103&end_date=20240105&start_time=09:30:00.000"
            "&end_time=16:00:00.000&format=json");
  // A stock underlying switches to the stock OHLC path, and session minute 5 shows as
  // 00:05:00.000.
  r.underlying = feed::underlying::Stock{"SPY"};
  r.interval_minutes = 5;
  r.session_start_minute = 5;
  EXPECT_EQ(v3.underlying_prices(r),
            "http://127.0.0.1:25503/v3/stock/history/ohlc?symbol=SPY&interval=5m"
            "&start_date=20240103&end_date=20240105&start_time=00:05:00.000"
            "&end_time=16:00:00.000&format=json");
}

// The terminal counts the one-day form's max_dte to the expiration it lists; a monthly listed
// on a Saturday expires the Friday before, so a reach that ends on a Friday takes one day
// more. June 2012: the 11th is a Monday, the 16th the Saturday of the monthly.
TEST(Urls, TheOneDayFormReachesTheSaturdayAfterAFriday) {
  const Endpoint v3(ApiVersion::V3, "http://127.0.0.1:25503");
  // Each case holds a day of June 2012, the max_dte asked for, and the max_dte text the URL must
  // carry.
  const struct {
    int day;
    std::uint32_t max_dte;
    std::string asked;
  } cases[] = {
      {14, 0, "0"},
      {15, 0, "1"},
      {14, 1, "2"},
      {11, 4, "5"},
      {11, 5, "5"},
      {16, 6, "7"},
      {12, 4294967295u, "4294967296"},  // Tuesday + 4294967295 is a Friday
  };
  // For day 11 with 4, Monday plus 4 days is Friday the 15th, so 5 is asked; plus 5 lands on
  // Saturday and stays 5. The last case expects 4294967296, one past the 32-bit maximum, so the
  // added day does not wrap.
  for (const auto& c : cases) {
    feed::ChainRequest r = request();
    r.max_dte = c.max_dte;
    const std::string url = v3.one_day_quotes(r, days_from_civil(2012, 6, c.day));
    // The ampersands around the value keep a short number such as 5 from matching inside a longer
    // one such as 50.
    EXPECT_NE(url.find("&max_dte=" + c.asked + "&"), std::string::npos) << c.day << " " << url;
  }
}

// Version 2 writes times in milliseconds: ivl=60000 is the one-minute interval and 34200000 is
// minute 570.
TEST(Urls, VersionTwoForms) {
  const Endpoint v2(ApiVersion::V2, default_base_url(ApiVersion::V2));
  feed::ChainRequest r = request(feed::underlying::Stock{"SPY"});
  EXPECT_EQ(v2.expirations("SPY"), "http://127.0.0.1:25510/v2/list/expirations?root=SPY");
  EXPECT_EQ(v2.expiry_quotes(r, days_from_civil(2024, 1, 19)),
            "http://127.0.0.1:25510/v2/bulk_hist/option/quote?root=SPXW&exp=20240119"
            "&start_date=20240103&end_date=20240105&ivl=60000&start_time=34200000"
            "&end_time=57600000");
  EXPECT_EQ(v2.underlying_prices(r),
            "http://127.0.0.1:25510/v2/hist/stock/ohlc?root=SPY&start_date=20240103"
            "&end_date=20240105&ivl=60000&start_time=34200000&end_time=57600000");
  r.underlying = feed::underlying::Index{"NDX"};
  // Only the head is compared; an index underlying switches the path to hist/index/price.
  EXPECT_EQ(v2.underlying_prices(r).substr(0, 50),
            "http://127.0.0.1:25510/v2/hist/index/price?root=ND");
}

TEST(Urls, SymbolsCannotAddQueryParameters) {
  const Endpoint v3(ApiVersion::V3, "http://127.0.0.1:1");
  feed::ChainRequest r = request(feed::underlying::Stock{"A&root=B"});
  r.option_root = "X&max_dte=9";
  EXPECT_NE(v3.one_day_quotes(r, r.start).find("?symbol=X%26max_dte%3D9&expiration=*&date="),
            std::string::npos);
  EXPECT_NE(v3.underlying_prices(r).find("symbol=A%26root%3DB&"), std::string::npos);
}

}  // namespace
}  // namespace thetadata
