// The client against a fake terminal: request shapes, fallbacks, waves and quote tests.
#include "thetadata/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/market/calendar.h"
#include "feed/assemble.h"
#include "feed/http/agent_transport.h"
#include "testing/fake_terminal.h"
#include "thetadata/test_support.h"

namespace thetadata {
namespace {

using engine::market::DayNumber;
using engine::market::days_from_civil;
using engine::market::Snapshot;
using testing_support::ChainForm;
using testing_support::FakeQuote;
using testing_support::FakeRange;
using testing_support::FakeRequest;
using testing_support::ScriptedAnswer;

// kJan5 is a Friday, and the fixture's listings fall 0, 3 and 14 days after it, so max_dte decides
// which of them a request reaches.
const DayNumber kJan3 = days_from_civil(2024, 1, 3);
const DayNumber kJan5 = days_from_civil(2024, 1, 5);

// A one-day request on the SPX index: 30-minute bars from minute 570 to 960 give (960 - 570) / 30
// + 1 = 14 bars, the snapshot count the tests expect; at 1-minute bars the same window has 391.
feed::ChainRequest day_request(DayNumber day, std::uint32_t max_dte = 2) {
  feed::ChainRequest r;
  r.option_root = "SPXW";
  r.underlying = feed::underlying::Index{"SPX"};
  r.start = r.end = day;
  r.interval_minutes = 30;
  r.max_dte = max_dte;
  r.session_start_minute = 570;
  r.session_end_minute = 960;
  r.rate = 0.05;
  r.dividend_yield = 0.01;
  return r;
}

class ClientTest : public ::testing::Test {
 protected:
  // kJan5 is listed twice and the list is unsorted, so unless a test replaces it the client meets
  // a repeated, out-of-order listing.
  ClientTest() { terminal_.market.expirations = {kJan5 + 14, kJan5, kJan5 + 3, kJan5}; }

  // Each call builds a fresh Client over the shared transport and fake; its sleeper records each
  // requested retry pause in pauses_ instead of waiting.
  Client client(ApiVersion version) {
    return Client(transport_, version, terminal_.base_url(), [this](std::chrono::seconds s) {
      pauses_.push_back(static_cast<int>(s.count()));
    });
  }

  // What the client should make of the fake's quotes of `expirations` for `r`.
  std::vector<Snapshot> expected(const feed::ChainRequest& r, std::vector<DayNumber> expirations) {
    // The expected snapshots come from the fake's own quote and bar generators passed straight to
    // assemble, without HTTP or parsing, so a difference lies in what the client asks for or how
    // it reads the answers.
    const FakeRange range{r.start, r.end, r.session_start_minute, r.session_end_minute,
                          r.interval_minutes};
    const auto quotes = testing_support::fake_quotes(terminal_.market, expirations, range);
    std::vector<feed::QuoteRow> rows;
    for (const FakeQuote& q : quotes) {
      // The fields go in QuoteRow's order: time as day and minute, then strike, bid, ask,
      // expiration and right.
      rows.push_back({{q.day, q.minute}, q.strike, q.bid, q.ask, q.expiration, q.right});
    }
    std::vector<feed::assemble::UnderlyingPrice> prices;
    for (const auto& bar : testing_support::fake_bars(range)) {
      prices.emplace_back(bar, testing_support::fake_spot(bar.date, bar.minute_et));
    }
    return feed::assemble::assemble(prices, rows, r.rate, r.dividend_yield);
  }

  // The paths of the requests the fake received, without their queries.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    // When a target has no '?', find returns npos and substr keeps the whole path.
    for (const auto& t : terminal_.targets()) out.push_back(t.substr(0, t.find('?')));
    return out;
  }

  testing_support::FakeTerminal terminal_;
  feed::http::AgentTransport transport_;
  std::vector<int> pauses_;
};

// Snapshots compared field by field.
void expect_same(const std::vector<Snapshot>& got, const std::vector<Snapshot>& want) {
  // The size is asserted first, so a mismatch ends the comparison before the loop could index past
  // the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].time, want[i].time);
    EXPECT_EQ(got[i].spot, want[i].spot);
    EXPECT_EQ(got[i].rate, want[i].rate);
    EXPECT_EQ(got[i].dividend_yield, want[i].dividend_yield);
    ASSERT_EQ(got[i].quotes.size(), want[i].quotes.size()) << i;
    for (std::size_t k = 0; k < got[i].quotes.size(); ++k) {
      const auto &a = got[i].quotes[k], &b = want[i].quotes[k];
      // Prices are compared with exact equality, and a failure names the snapshot and quote
      // indices.
      EXPECT_TRUE(a.strike == b.strike && a.bid == b.bid && a.ask == b.ask &&
                  a.expiry == b.expiry && a.right == b.right)
          << i << "/" << k;
    }
  }
}

// The v3 quote path serves both the one-day form and the per-expiration form, so a path list
// cannot tell them apart; only the query differs (expiration=* with a date, or a named
// expiration).
const std::string kOneDay = "/v3/option/history/quote";
const std::string kV3List = "/v3/option/list/expirations";
const std::string kV3Index = "/v3/index/history/price";
const std::string kV2List = "/v2/list/expirations";
const std::string kV2Bulk = "/v2/bulk_hist/option/quote";

// A success is reduced to its snapshot count and a failure to its JSON with sorted members, so a
// whole outcome compares as one string.
std::string kind_and_text(const std::expected<std::vector<Snapshot>, ThetaError>& r) {
  if (r) return "<" + std::to_string(r->size()) + " snapshots>";
  return platform::json::to_text(r.error(), {.sort_members = true});
}

// request_size is bars times (max_dte + 1): 391 one-minute bars at max_dte 2 give 1173, and 79
// five-minute bars at max_dte 17 give 1422. Up to 1500, reached exactly by 375 bars at max_dte 3,
// the one-day form is used with 8 days in flight; from 1501 only 1 day. The last two cases keep
// the product in 64 bits: max_dte 2^32 - 1 gives 391 × 2^32.
TEST(RequestSize, DecidesTheOneDayFormAndTheDaysInFlight) {
  struct Case {
    std::uint16_t start, end, interval;
    std::uint32_t max_dte;
    std::uint64_t size;
    std::size_t days;
  };
  const Case cases[] = {
      {570, 960, 1, 2, 1173, 8},
      {570, 960, 1, 3, 1564, 1},
      {570, 960, 5, 17, 1422, 8},
      {570, 960, 5, 18, 1501, 1},
      {570, 944, 1, 3, 1500, 8},
      {570, 960, 0, 2, 1173, 8},  // an interval of 0 counts as 1
      {570, 960, 1, std::numeric_limits<std::uint32_t>::max(), 391ull << 32, 1},
      {570, 960, 30, 4294967295u / 14, 14ull * (4294967295u / 14 + 1), 1},
  };
  const feed::http::AgentTransport transport;
  const Client client(transport, ApiVersion::V3);
  for (const Case& c : cases) {
    feed::ChainRequest r = day_request(kJan5, c.max_dte);
    r.session_start_minute = c.start;
    r.session_end_minute = c.end;
    r.interval_minutes = c.interval;
    EXPECT_EQ(request_size(r), c.size) << c.max_dte;
    EXPECT_EQ(client.days_in_flight(r), c.days) << c.max_dte;
    // cache_pull returns each of these requests unchanged.
    EXPECT_EQ(client.cache_pull(r), r);
  }
  // Without a base URL, each version has its own default local port.
  EXPECT_EQ(client.base_url(), "http://127.0.0.1:25503");
  EXPECT_EQ(Client(transport, ApiVersion::V2).base_url(), "http://127.0.0.1:25510");
}

// Each of the three shapes the fake can give the one-day answer must read to the same 14
// snapshots, with one quote request and one index price request per call.
TEST_F(ClientTest, VersionThreeSmallDaysComeInOneRequestInEveryForm) {
  const feed::ChainRequest r = day_request(kJan5);
  for (ChainForm form : {ChainForm::Grouped, ChainForm::Flat, ChainForm::Mixed}) {
    terminal_.v3_form = form;
    auto snapshots = client(ApiVersion::V3).snapshots(r);
    ASSERT_TRUE(snapshots.has_value()) << kind_and_text(snapshots);
    expect_same(*snapshots, expected(r, {kJan5}));
  }
  EXPECT_EQ(paths(),
            (std::vector<std::string>{kOneDay, kV3Index, kOneDay, kV3Index, kOneDay, kV3Index}));
  EXPECT_EQ(expected(r, {kJan5}).size(), 14u);
}

TEST_F(ClientTest, LargeRequestsAndVersionTwoGoByExpiration) {
  // 391 one-minute bars and max_dte 3: 1,564 is too large for the one-day form.
  feed::ChainRequest large = day_request(kJan5, 3);
  large.interval_minutes = 1;
  // A stock underlying sends the price request to the stock OHLC path instead of the index price
  // path.
  large.underlying = feed::underlying::Stock{"SPX"};
  auto v3 = client(ApiVersion::V3).snapshots(large);
  ASSERT_TRUE(v3.has_value()) << kind_and_text(v3);
  expect_same(*v3, expected(large, {kJan5, kJan5 + 3}));
  // The listing comes first, then one quote request for each expiration within three days (Jan 5
  // and Jan 8), then the prices.
  EXPECT_EQ(paths(),
            (std::vector<std::string>{kV3List, kOneDay, kOneDay, "/v3/stock/history/ohlc"}));

  // Version 2 even for a small request, its bulk answers paged one contract a page.
  terminal_.v2_page_contracts = 1;
  feed::ChainRequest small = day_request(kJan5);
  small.underlying = feed::underlying::Stock{"SPY"};
  auto v2 = client(ApiVersion::V2).snapshots(small);
  ASSERT_TRUE(v2.has_value()) << kind_and_text(v2);
  expect_same(*v2, expected(small, {kJan5}));
  const auto all = paths();
  // The first four targets belong to the v3 call; with one contract per page, the four contracts
  // of kJan5 take four bulk pages.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 4, all.end()),
            (std::vector<std::string>{kV2List, kV2Bulk, kV2Bulk, kV2Bulk, kV2Bulk,
                                      "/v2/hist/stock/ohlc"}));
  // One expiration of two strikes and two rights gives four quotes in each snapshot.
  EXPECT_EQ(v2->front().quotes.size(), 4u);
}

TEST_F(ClientTest, ExpirationsInRangeAreAskedForOnceEach) {
  // Jan 3 is listed twice and Jan 10 lies beyond the two-day horizon, so only Jan 3 and Jan 5 are
  // in reach.
  terminal_.market.expirations = {kJan5, kJan3, kJan3, kJan3 + 7};
  for (ApiVersion version : {ApiVersion::V2, ApiVersion::V3}) {
    feed::ChainRequest r = day_request(kJan3, 2);
    r.interval_minutes = 1;
    auto rows = client(version).quotes_by_expiry(r);
    ASSERT_TRUE(rows.has_value()) << testing::outcome(rows);
    // 2 expirations × 4 contracts × 391 one-minute bars.
    EXPECT_EQ(rows->size(), 2 * 4 * 391u);
    EXPECT_EQ(rows->front().expiry, kJan3);
    EXPECT_EQ(rows->back().expiry, kJan5);
  }
  std::vector<std::string> expirations;
  for (const auto& t : terminal_.targets()) {
    for (const char* key : {"exp=", "expiration="}) {
      const auto at = t.find(key);
      // The value runs to the next '&', or to the end of the target when there is none, since npos
      // - at then exceeds what is left.
      if (at != std::string::npos) expirations.push_back(t.substr(at, t.find('&', at) - at));
    }
  }
  // Requests of one wave arrive in any order; the rows above are in expiration order.
  std::sort(expirations.begin(), expirations.end());
  // One request per expiration per version: v2 names it as exp=, v3 as expiration=.
  EXPECT_EQ(expirations, (std::vector<std::string>{"exp=20240103", "exp=20240105",
                                                   "expiration=20240103", "expiration=20240105"}));
}

// Before 2015 a monthly was listed on the Saturday after its last trading day: on that day
// a 0-DTE request holds it, quoted as expiring then, and the terminal is asked for it by its
// Saturday, by each road to the quotes. The last trading day is the Friday before, or the
// Thursday when that Friday is Good Friday, on which the terminal has no data.
TEST_F(ClientTest, ASaturdayMonthlyExpiresOnItsLastTradingDay) {
  // Each week's one-day query raises max_dte from 0 to reach the Saturday: one day past Friday
  // 2012-06-15, two days past Thursday 2014-04-17.
  const struct {
    DayNumber last_day;
    DayNumber listed;
    const char* one_day;  // the one-day request, which reaches the Saturday
    const char* listing;  // the listing, as a request by expiration names it
  } weeks[] = {
      {days_from_civil(2012, 6, 15), days_from_civil(2012, 6, 16),
       "&expiration=*&date=20120615&max_dte=1&", "20120616&"},
      {days_from_civil(2014, 4, 17), days_from_civil(2014, 4, 19),
       "&expiration=*&date=20140417&max_dte=2&", "20140419&"},
  };
  for (const auto& week : weeks) {
    // The monthly, the next one and a weekly.
    terminal_.market.expirations = {week.listed, week.listed + 35, week.listed + 6};
    // max_dte 0 on the last trading day, so of the three listings only the monthly is in reach.
    const feed::ChainRequest r = day_request(week.last_day, 0);
    // Three roads: the v3 one-day form, the v3 per-expiration form forced by refusing the one-day
    // request, and v2 by expiration; the last two name the Saturday itself.
    const struct {
      ApiVersion version;
      bool refuse_one_day;
      std::string asked;  // the part of the quote request that names the monthly
    } cases[] = {
        {ApiVersion::V3, false, week.one_day},
        {ApiVersion::V3, true, std::string("&expiration=") + week.listing},
        {ApiVersion::V2, false, std::string("&exp=") + week.listing},
    };
    for (const auto& c : cases) {
      // The interceptor is replaced for each case; with refusal off it passes every request
      // through, with it on it answers any request carrying a date with 471.
      terminal_.intercept(
          [refuse = c.refuse_one_day](const FakeRequest& q) -> std::optional<ScriptedAnswer> {
            if (!refuse || !q.query.count("date")) return std::nullopt;
            return ScriptedAnswer{.status = 471, .body = "not subscribed"};
          });
      // Only the targets added by this call are searched.
      const std::size_t before = terminal_.targets().size();
      auto snapshots = client(c.version).snapshots(r);
      ASSERT_TRUE(snapshots.has_value()) << kind_and_text(snapshots);
      ASSERT_EQ(snapshots->size(), 14u) << c.asked;
      for (const Snapshot& s : *snapshots) {
        ASSERT_EQ(s.quotes.size(), 4u) << c.asked;  // the monthly's two strikes, two rights
        for (const auto& q : s.quotes) EXPECT_EQ(q.expiry, week.last_day) << c.asked;
      }
      const auto targets = terminal_.targets();
      EXPECT_TRUE(std::any_of(targets.begin() + before, targets.end(), [&](const std::string& t) {
        return t.find(c.asked) != t.npos;
      })) << c.asked;
    }
  }
  // Good Friday itself: no quotes and no prices, so no snapshots.
  auto closed = client(ApiVersion::V3).snapshots(day_request(days_from_civil(2014, 4, 18), 0));
  // A closed day is an empty success, not an error.
  ASSERT_TRUE(closed.has_value()) << kind_and_text(closed);
  EXPECT_TRUE(closed->empty());
}

TEST_F(ClientTest, APermissionRefusalRedoesTheWholeWindowByExpiration) {
  // A two-day window, Thursday Jan 4 and Friday Jan 5; with max_dte 2 both days reach only the Jan
  // 5 listing, so the by-expiration redo matches expected(r, {kJan5}).
  feed::ChainRequest r = day_request(kJan5 - 1);
  r.end = kJan5;
  // Both statuses are permission refusals and lead to the same fallback.
  for (std::uint16_t refusal : {471, 403}) {
    // The first day's one-day answer is fine, the second is refused.
    terminal_.intercept([refusal](const FakeRequest& q) -> std::optional<ScriptedAnswer> {
      if (q.query.count("date") && q.query.at("date") == "20240105") {
        return ScriptedAnswer{.status = refusal, .body = "not subscribed"};
      }
      return std::nullopt;
    });
    auto snapshots = client(ApiVersion::V3).snapshots(r);
    ASSERT_TRUE(snapshots.has_value()) << kind_and_text(snapshots);
    expect_same(*snapshots, expected(r, {kJan5}));
  }
  // A 404 is not a refusal: instead of falling back, the call fails with the terminal's name for
  // the status, NO_IMPL, and the trimmed body as message.
  terminal_.intercept([](const FakeRequest& q) -> std::optional<ScriptedAnswer> {
    if (q.query.count("date")) return ScriptedAnswer{.status = 404, .body = "no such thing"};
    return std::nullopt;
  });
  EXPECT_EQ(
      kind_and_text(client(ApiVersion::V3).snapshots(r)),
      R"({"detail":{"message":"no such thing","name":"NO_IMPL","status":404},"error":"api"})");
}

TEST_F(ClientTest, ADayWithoutQuotesStillAsksForItsPrices) {
  feed::ChainRequest r = day_request(kJan5);
  // A root the fake holds no quotes for.
  r.option_root = "NOPE";
  for (ApiVersion version : {ApiVersion::V3, ApiVersion::V2}) {
    auto snapshots = client(version).snapshots(r);
    ASSERT_TRUE(snapshots.has_value()) << kind_and_text(snapshots);
    EXPECT_TRUE(snapshots->empty());
  }
  // v3 follows its empty one-day answer with the index price request; v2 asks for no bulk quotes
  // after its listing, yet still asks for the index prices.
  EXPECT_EQ(paths(),
            (std::vector<std::string>{kOneDay, kV3Index, kV2List, "/v2/hist/index/price"}));
}

TEST_F(ClientTest, QuoteTestsCatchMisreadAnswers) {
  const feed::ChainRequest r = day_request(kJan5);  // 14 bars, 4 contracts: 56 rows
  // first_bars(n) picks the 4700 call's rows in the first n 30-minute bars (minute below 570 +
  // 30n), which is n of the 56 rows.
  const auto first_bars = [](int bars) {
    return [bars](const FakeQuote& q) {
      return q.strike == 4700 && q.right == engine::types::OptionType::Call &&
             q.minute < 570 + 30 * bars;
    };
  };
  struct Case {
    std::function<void(FakeQuote&)> tweak;
    std::string outcome;
  };
  // Each check has a tolerance: two swapped bid/ask rows pass and three fail, five rows moved out
  // of the session pass and six fail, while one quote with a negative bid fails at once.
  const Case cases[] = {
      {[&](FakeQuote& q) {
         if (first_bars(2)(q)) std::swap(q.bid, q.ask);
       },
       "<14 snapshots>"},
      {[&](FakeQuote& q) {
         if (first_bars(3)(q)) std::swap(q.bid, q.ask);
       },
       R"({"detail":"3 of 56 quotes are bid above ask, which is what reading the two columns the wrong way round looks like","error":"parse"})"},
      {[&](FakeQuote& q) {
         // Minute 1000 lies past the session's end at 960.
         if (first_bars(5)(q)) q.minute = 1000;
       },
       "<14 snapshots>"},
      {[&](FakeQuote& q) {
         if (first_bars(6)(q)) q.minute = 1000;
       },
       R"({"detail":"6 of 56 quotes fall outside the 570-960 session they were asked for, which is what a timestamp read in the wrong zone looks like","error":"parse"})"},
      {[&](FakeQuote& q) {
         if (first_bars(1)(q)) q.bid = -1, q.ask = 0.5;
       },
       R"({"detail":"a quote priced -1/0.5 is not a market, so the price columns are not where the parser is reading them","error":"parse"})"},
  };
  for (const Case& c : cases) {
    terminal_.market.tweak = c.tweak;
    EXPECT_EQ(kind_and_text(client(ApiVersion::V3).snapshots(r)), c.outcome);
  }
  // The tweak is cleared so that a strike of 0 is the only fault in the v2 call.
  terminal_.market.tweak = nullptr;
  terminal_.market.strikes = {0};
  EXPECT_EQ(kind_and_text(client(ApiVersion::V2).snapshots(r)),
            R"({"detail":"a strike of 0 is not a contract","error":"parse"})");
}

TEST_F(ClientTest, ExpirationsGoInWavesOfFourAndAFailureEndsTheCall) {
  // Six listings, Jan 5 to Jan 10, all within max_dte 10.
  terminal_.market.expirations = {kJan5, kJan5 + 1, kJan5 + 2, kJan5 + 3, kJan5 + 4, kJan5 + 5};
  // The delay keeps each request open long enough for the others in its wave to overlap, so
  // max_in_flight shows the wave size.
  terminal_.set_delay(std::chrono::milliseconds(200));
  terminal_.intercept([](const FakeRequest& q) -> std::optional<ScriptedAnswer> {
    // The Jan 6 listing fails with 500, which is not one of the retried statuses (429, 474, 571),
    // so its error is final.
    if (q.query.count("exp") && q.query.at("exp") == "20240106") {
      return ScriptedAnswer{.status = 500, .body = "broken"};
    }
    return std::nullopt;
  });
  auto rows = client(ApiVersion::V2).quotes_by_expiry(day_request(kJan5, 10));
  ASSERT_FALSE(rows.has_value());
  // 500 has no name in the terminal's list, so it is reported as UNKNOWN, with the body as
  // message.
  EXPECT_EQ(rows.error(), ThetaError(ApiError{500, "UNKNOWN", "broken"}));
  std::vector<std::string> asked;
  for (const auto& t : terminal_.targets()) {
    const auto at = t.find("exp=");
    if (at != std::string::npos) asked.push_back(t.substr(at + 4, 8));
  }
  std::sort(asked.begin(), asked.end());
  // Only the first wave of four is asked for; Jan 9 and Jan 10 never are, because the failure ends
  // the call first.
  EXPECT_EQ(asked, (std::vector<std::string>{"20240105", "20240106", "20240107", "20240108"}));
  EXPECT_EQ(terminal_.max_in_flight(), 4u);
}

// A transport that runs out of memory on one expiration's answer, as a huge one would.
class ThrowingOn final : public feed::http::HttpTransport {
 public:
  ThrowingOn(const feed::http::HttpTransport& inner, std::string mark)
      : inner_(inner), mark_(std::move(mark)) {}
  std::expected<feed::http::HttpResponse, feed::http::Unreachable> send(
      const feed::http::HttpRequest& request) const override {
    if (request.url.find(mark_) != std::string::npos) throw std::bad_alloc();
    return inner_.send(request);
  }

 private:
  const feed::http::HttpTransport& inner_;
  std::string mark_;
};

// The exception of a per-expiration thread reaches the caller as one of its own would,
// instead of ending the process.
TEST_F(ClientTest, AnExpirationThreadsExceptionIsRethrownToTheCaller) {
  // With max_dte 10 the fixture's listings in reach are Jan 5 and Jan 8, so one of the two
  // per-expiration requests throws.
  const ThrowingOn throwing(transport_, "exp=20240108");
  const Client c(throwing, ApiVersion::V2, terminal_.base_url(), [](std::chrono::seconds) {});
  EXPECT_THROW((void)c.quotes_by_expiry(day_request(kJan5, 10)), std::bad_alloc);
}

TEST_F(ClientTest, HugeMaxDteNeitherWrapsTheSizeNorTheHorizon) {
  // In 32 bits the size would wrap to 0 (the one-day form) and the horizon below the window
  // (no expiration at all, an empty day that looks complete).
  const feed::ChainRequest r = day_request(kJan5, std::numeric_limits<std::uint32_t>::max());
  auto snapshots = client(ApiVersion::V3).snapshots(r);
  ASSERT_TRUE(snapshots.has_value()) << kind_and_text(snapshots);
  // All three listings, up to kJan5 + 14, are in reach, so after the listing each one gets its own
  // quote request.
  expect_same(*snapshots, expected(r, {kJan5, kJan5 + 3, kJan5 + 14}));
  EXPECT_EQ(paths(), (std::vector<std::string>{kV3List, kOneDay, kOneDay, kOneDay, kV3Index}));
}

TEST_F(ClientTest, ARequestThatFailsItsChecksAsksNothing) {
  feed::ChainRequest r = day_request(kJan5);
  // 45 is not an accepted interval, so the request is refused before any target reaches the fake.
  r.interval_minutes = 45;
  EXPECT_EQ(
      kind_and_text(client(ApiVersion::V3).snapshots(r)),
      R"({"detail":"interval of 45 minutes is not one of [1, 5, 10, 15, 30, 60]","error":"request"})");
  EXPECT_TRUE(terminal_.targets().empty());
}

}  // namespace
}  // namespace thetadata
