/*
 * Tests check_quotes against a baseline that passes every rule. session() gives a request whose
 * session runs from minute 570 to 960. rows(n) gives n identical passing rows. outcome() reduces a
 * result to "pass" or the text of the parse error. Each case edits a few rows so that one rule is
 * tested at a time.
 */
#include "thetadata/quote_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace thetadata {
namespace {

feed::ChainRequest session() {
  feed::ChainRequest r;
  r.session_start_minute = 570;
  r.session_end_minute = 960;
  return r;
}

std::vector<feed::QuoteRow> rows(std::size_t n) {
  // Each row has bid 1.0 below ask 1.1, strike 4700 and minute 600, which lies inside 570 to 960,
  // so any failure comes from a case's own edits.
  return std::vector<feed::QuoteRow>(n, feed::QuoteRow{{19727, 600}, 4700, 1.0, 1.1, 19727, {}});
}

std::string outcome(const std::vector<feed::QuoteRow>& r) {
  auto checked = check_quotes(r, session());
  return checked ? "pass" : checked.error().as<ParseError>()->text;
}

TEST(CheckQuotes, PricesAndStrikesMustBeMarkets) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string market =
      " is not a market, so the price columns are not where the parser "
      "is reading them";
  struct Case {
    double bid, ask, strike;
    std::string outcome;
  };
  const Case cases[] = {
      {1.5, inf, 4700, "a quote priced 1.5/inf" + market},
      {-0.05, 1, 4700, "a quote priced -0.05/1" + market},
      {nan, 1, 4700, "a quote priced NaN/1" + market},
      {-0.0, 0, 4700, "pass"},
      {1, 2, 0, "a strike of 0 is not a contract"},
      {1, 2, -inf, "a strike of -inf is not a contract"},
      {-1, 2, 0, "a quote priced -1/2" + market},  // prices are tested first
  };
  for (const Case& c : cases) {
    auto r = rows(3);
    r[1].bid = c.bid;
    r[1].ask = c.ask;
    r[1].strike = c.strike;
    EXPECT_EQ(outcome(r), c.outcome);
  }
}

TEST(CheckQuotes, RatiosOfCrossedAndOffSessionQuotes) {
  const auto crossed = [](std::size_t n, std::size_t k) {
    auto r = rows(n);
    // A bid of 2 above the ask of 1.1 crosses a row: 1 of 20 is exactly 5 % and passes, while 2 of
    // 20 is 10 % and fails.
    for (std::size_t i = 0; i < k; ++i) r[i].bid = 2;
    return outcome(r);
  };
  const auto outside = [](std::size_t n, std::size_t k) {
    auto r = rows(n);
    // Alternates 961 and 569, one minute past each end of the session, so that both sides count as
    // outside.
    for (std::size_t i = 0; i < k; ++i) r[i].time.minute_et = i % 2 ? 569 : 961;
    return outcome(r);
  };
  EXPECT_EQ(crossed(19, 19), "pass");  // too few rows to judge
  EXPECT_EQ(crossed(20, 1), "pass");   // exactly 5 %
  EXPECT_EQ(crossed(20, 2),
            "2 of 20 quotes are bid above ask, which is what reading the two columns the wrong "
            "way round looks like");
  EXPECT_EQ(outside(20, 2), "pass");  // exactly 10 %
  EXPECT_EQ(outside(20, 3),
            "3 of 20 quotes fall outside the 570-960 session they were asked for, which is "
            "what a timestamp read in the wrong zone looks like");
  // Crossed quotes are judged first.
  auto both = rows(20);
  // Five of 20 rows are both crossed and at minute 0, so both ratios reach 25 % and fail; the
  // message must name the crossed rows.
  for (std::size_t i = 0; i < 5; ++i) both[i].bid = 2, both[i].time.minute_et = 0;
  EXPECT_EQ(outcome(both).substr(0, 14), "5 of 20 quotes");
  EXPECT_NE(outcome(both).find("bid above ask"), std::string::npos);
}

}  // namespace
}  // namespace thetadata
