/*
 * Checks parse_prices for both page kinds, and parse_expirations, against literal pages. The cases
 * cover which member becomes the price, values kept without judging them, and which failure a
 * faulty record gives. Times are day plus minute of the day, so 09:31 is 571.
 */
#include "thetadata/v3/lists.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "engine/market/calendar.h"
#include "thetadata/test_support.h"
#include "thetadata/v3/body.h"

namespace thetadata::v3 {
namespace {

using engine::market::days_from_civil;

using testing::outcome;

TEST(ParsePrices, AnIndexTakesPriceElseClose) {
  const auto jan5 = days_from_civil(2024, 1, 5);
  // The second record falls back to close because price is null; the third keeps a close of 0,
  // since values are not judged here.
  auto points = parse_prices(R"({"response":[
      {"timestamp":"2024-01-05T09:30:00.000","price":4700.5,"close":4699,"open":4690},
      {"timestamp":"2024-01-05T09:31:00.000","price":null,"close":4699},
      {"timestamp":"2024-01-05T09:32:00.000","close":0}]})",
                             PricePage::Index);
  ASSERT_TRUE(points.has_value()) << outcome(points);
  const std::vector<feed::assemble::UnderlyingPrice> expected = {
      {{jan5, 570}, 4700.5}, {{jan5, 571}, 4699}, {{jan5, 572}, 0}};
  EXPECT_EQ(*points, expected);
  // The timestamp "bad" is never reached: a record with neither price nor close fails first.
  EXPECT_EQ(outcome(parse_prices(R"([{"timestamp":"bad","open":1}])", PricePage::Index)),
            "price row carries neither price nor close");
  EXPECT_EQ(outcome(parse_prices(R"([{"timestamp":"bad","price":1}])", PricePage::Index)),
            "bad timestamp bad");
  // A string where a number goes makes the record unfit, so the page fails on its shape rather
  // than its texts.
  EXPECT_EQ(outcome(parse_prices(R"([{"timestamp":"2024-01-05T09:30","price":"1"}])",
                                 PricePage::Index)),
            kBodyMismatch);
}

// A stock bar stamped 09:31 holds the trades from 09:31 to 09:32: its open is the price
// standing with the 09:31 quotes, its close a minute ahead of them.
TEST(ParsePrices, AStockBarTakesItsOpenAndNothingElse) {
  const auto jan5 = days_from_civil(2024, 1, 5);
  // The second bar's open of 0 is taken even though close and price are present.
  auto points = parse_prices(R"({"response":[
      {"timestamp":"2024-01-05T09:31:00.000","open":470.1,"high":471,"low":469,"close":470.9,
       "volume":1200,"count":31},
      {"timestamp":"2024-01-05T09:32:00.000","open":0,"close":470.2,"price":470.3}]})",
                             PricePage::StockBars);
  ASSERT_TRUE(points.has_value()) << outcome(points);
  const std::vector<feed::assemble::UnderlyingPrice> expected = {{{jan5, 571}, 470.1},
                                                                 {{jan5, 572}, 0}};
  EXPECT_EQ(*points, expected);
  const std::pair<const char*, std::string_view> failures[] = {
      {R"([{"timestamp":"bad","close":470.9,"price":470.3}])", "price row carries no open"},
      {R"([{"timestamp":"2024-01-05T09:31","open":null,"close":470.9}])",
       "price row carries no open"},
      {R"([{"timestamp":"bad","open":470.1}])", "bad timestamp bad"},
      {R"([{"timestamp":"2024-01-05T09:31","open":"470.1"}])", kBodyMismatch},
  };
  for (const auto& [page, failure] : failures) {
    EXPECT_EQ(outcome(parse_prices(page, PricePage::StockBars)), failure) << page;
  }
}

TEST(ParseExpirations, ReadsDatesInPageOrder) {
  // Both date spellings read as 3 January, and the repeated day is kept in its page position.
  auto days = parse_expirations(
      R"([{"expiration":"2024-01-05"},{"expiration":"20240103"},{"expiration":"2024-01-03"}])");
  const std::vector<engine::market::DayNumber> expected = {
      days_from_civil(2024, 1, 5), days_from_civil(2024, 1, 3), days_from_civil(2024, 1, 3)};
  EXPECT_EQ(days.value(), expected);
  EXPECT_EQ(outcome(parse_expirations(R"({"response":[{"expiration":"soon"}]})")),
            "bad expiration soon");
  // A number where the date text goes makes the record unfit, a shape failure rather than "bad
  // expiration".
  EXPECT_EQ(outcome(parse_expirations(R"([{"expiration":20240105}])")), kBodyMismatch);
}

}  // namespace
}  // namespace thetadata::v3
