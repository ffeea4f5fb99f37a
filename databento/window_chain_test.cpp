#include "databento/window_chain.h"

#include <gtest/gtest.h>

#include <limits>

#include "testing/chain_text.h"
#include "testing/fake_databento_lines.h"

namespace databento {
namespace {

using testing_support::fake_databento::bidless_quote_line;
using testing_support::fake_databento::definition_line;
using testing_support::fake_databento::empty_quote_line;
using testing_support::fake_databento::event_timed_quote_line;
using testing_support::fake_databento::PriceForm;
using testing_support::fake_databento::quote_line;

constexpr engine::market::DayNumber k20240308 = 19790;  // a winter day: Eastern is UTC-5
constexpr std::int64_t kEasternMidnight = 1709874000;   // 2024-03-08 05:00 UTC

// The UTC instant of an Eastern minute of 2024-03-08 (a later day with day > 0).
std::int64_t at(int minute_et, int day = 0) {
  return kEasternMidnight + std::int64_t{day} * 86400 + std::int64_t{minute_et} * 60;
}

// A session of 09:30 to `session_end`, short enough by default to show every bar.
feed::ChainRequest request(std::uint32_t max_dte = 3660, std::uint16_t interval = 1,
                           std::uint16_t session_end = 612) {
  return feed::ChainRequest{.option_root = "SPXW",
                            .underlying = feed::underlying::Index{"SPX"},
                            .start = k20240308,
                            .end = k20240308,
                            .interval_minutes = interval,
                            .max_dte = max_dte,
                            .session_start_minute = 570,
                            .session_end_minute = session_end,
                            .rate = 0,
                            .dividend_yield = 0};
}

void define(WindowChain& chain, std::uint32_t id, std::string_view symbol) {
  ASSERT_TRUE(chain.add_definition(definition_line(id, symbol, at(0)))) << symbol;
}

void quote(WindowChain& chain, const std::string& line) {
  ASSERT_TRUE(chain.add_quote(line)) << line;
}

// Starts 2024-03-08 with the call (id 1) and the put (id 2) of 4500 expiring that day.
void start_with_the_4500_pair(WindowChain& chain) {
  chain.start_day(k20240308);
  define(chain, 1, "SPXW  240308C04500000");
  define(chain, 2, "SPXW  240308P04500000");
}

std::string render(const std::vector<engine::market::Snapshot>& chain) {
  return testing_support::chain_text(chain, k20240308);
}

TEST(WindowChain, KeepsTheRootsContractsWithinReach) {
  const feed::ChainRequest req = request(/*max_dte=*/7, 1, /*session_end=*/600);
  WindowChain chain(req);
  start_with_the_4500_pair(chain);
  define(chain, 3, "SPX   240308C04500000");  // another root
  define(chain, 4, "spxw  240308C04500000");  // roots are compared exactly
  define(chain, 5, "SPXW  240307C04500000");  // expired the day before
  define(chain, 6, "SPXW  240315C04510000");  // 7 days out: the last day within reach
  define(chain, 7, "SPXW  240316C04500000");  // 8 days out
  define(chain, 8, "SPXW  240308X04500000");  // not an option symbol
  for (const char* skipped :
       {R"({"hd":{"instrument_id":9}})", R"({"raw_symbol":"SPXW  240308C04500000"})", "", "  \r"}) {
    ASSERT_TRUE(chain.add_definition(skipped)) << skipped;
  }
  ASSERT_TRUE(chain.has_contracts());
  for (std::uint32_t id = 1; id <= 9; ++id) quote(chain, quote_line(id, at(600), 1, 2));
  EXPECT_EQ(render(chain.snapshots()), "600 4500 [4500 0C 1/2] [4500 0P 1/2] [4510 7C 1/2]\n");
}

TEST(WindowChain, ARedefinedIdTakesItsLatestContractAndEveryDayDefinesAfresh) {
  const feed::ChainRequest req = request(3660, 1, /*session_end=*/600);
  WindowChain chain(req);
  start_with_the_4500_pair(chain);
  define(chain, 1, "SPXW  240308C04510000");
  define(chain, 3, "SPXW  240308C04510000");
  define(chain, 1, "SPXW  240308P04510000");
  quote(chain, quote_line(1, at(600), 5, 6));
  quote(chain, quote_line(3, at(600), 15, 16));
  chain.start_day(k20240308 + 1);
  EXPECT_FALSE(chain.has_contracts());
  quote(chain, quote_line(3, at(600, 1), 15, 16));  // not defined on the second day
  EXPECT_EQ(render(chain.snapshots()), "600 4520 [4510 0P 5/6] [4510 0C 15/16]\n");
}

// A record is the market as it stood at its stamp: stamped on a minute (as every cbbo-1m
// record is, at its interval's end) it is that minute's bar, stamped inside one it counts
// from the next; nothing stamped before the session's start or after its end enters a bar.
// The 5-minute grid shows, at each of its bars, the latest record at or before it. The
// call's bid tells which.
TEST(WindowChain, EachRecordIsTheBarOfItsStampWithinTheSessionGrid) {
  const feed::ChainRequest req = request(3660, /*interval=*/5, /*session_end=*/600);
  WindowChain chain(req);
  start_with_the_4500_pair(chain);
  const std::string lines[] = {
      quote_line(1, at(569), 0.5, 1),  // before the session
      quote_line(1, at(570), 1, 2),    // bar 570, the session's first
      quote_line(2, at(570), 1, 2),
      quote_line(1, at(570) + 30, 2, 3),  // inside 09:30: from bar 571, off the grid
      quote_line(1, at(574), 3, 4),       // bar 574, off the grid: stands at 575 unless replaced
      event_timed_quote_line(1, at(575), 4, 5),       // bar 575, timed by its event
      quote_line(1, at(585) + 59, 5, 6),              // 09:45:59: from bar 586, so not yet at 585
      quote_line(1, at(600), 6, 7),                   // bar 600, the session's last
      quote_line(1, at(600) + 1, 7, 8),               // after the session's end
      quote_line(1, at(601), 8, 9),                   // after the session
      quote_line(1, at(570, 1), 9, 10),               // the next day
      R"({"hd":{"instrument_id":1}})",                // no time
      R"({"levels":[{"bid_px":"1","ask_px":"2"}]})",  // no header
  };
  for (const std::string& line : lines) quote(chain, line);
  EXPECT_EQ(render(chain.snapshots()),
            "570 4500 [4500 0C 1/2] [4500 0P 1/2]\n"
            "575 4503 [4500 0C 4/5] [4500 0P 1/2]\n"
            "580 4503 [4500 0C 4/5] [4500 0P 1/2]\n"
            "585 4503 [4500 0C 4/5] [4500 0P 1/2]\n"
            "590 4504 [4500 0C 5/6] [4500 0P 1/2]\n"
            "595 4504 [4500 0C 5/6] [4500 0P 1/2]\n"
            "600 4505 [4500 0C 6/7] [4500 0P 1/2]\n");
}

// A minute in which a contract's bid and offer did not change has no record of it: its
// quote stands from its latest record, from its first of the day on, never into the next
// day, and parity pairs it like a fresh one.
TEST(WindowChain, AQuietContractKeepsItsLatestQuoteWithinTheDay) {
  feed::ChainRequest req = request(/*max_dte=*/1, 1, /*session_end=*/575);
  req.end = k20240308 + 1;
  WindowChain chain(req);
  start_with_the_4500_pair(chain);
  define(chain, 3, "SPXW  240309C04500000");
  define(chain, 4, "SPXW  240309P04500000");
  quote(chain, quote_line(1, at(570), 1, 2));    // the call from bar 570, alone there
  quote(chain, quote_line(2, at(571), 3, 4));    // the put from bar 571
  quote(chain, quote_line(4, at(571), 9, 9.5));  // the next day's put, from bar 571
  quote(chain, quote_line(1, at(572), 2, 3));    // the call again at bar 572
  chain.start_day(k20240308 + 1);
  define(chain, 3, "SPXW  240309C04500000");
  define(chain, 4, "SPXW  240309P04500000");
  quote(chain, quote_line(4, at(569, 1), 5, 6));  // before the session's range: no record
  quote(chain, quote_line(3, at(571, 1), 7, 8));  // the call from bar 571
  quote(chain, quote_line(4, at(573, 1), 1, 2));  // the put only from bar 573
  EXPECT_EQ(render(chain.snapshots()),
            "571 4498 [4500 0C 1/2] [4500 0P 3/4] [4500 1P 9/9.5]\n"
            "572 4499 [4500 0C 2/3] [4500 0P 3/4] [4500 1P 9/9.5]\n"
            "573 4499 [4500 0C 2/3] [4500 0P 3/4] [4500 1P 9/9.5]\n"
            "574 4499 [4500 0C 2/3] [4500 0P 3/4] [4500 1P 9/9.5]\n"
            "575 4499 [4500 0C 2/3] [4500 0P 3/4] [4500 1P 9/9.5]\n"
            "+1 573 4506 [4500 1C 7/8] [4500 1P 1/2]\n"
            "+1 574 4506 [4500 1C 7/8] [4500 1P 1/2]\n"
            "+1 575 4506 [4500 1C 7/8] [4500 1P 1/2]\n");
}

// After a clamp the answer covers its range only up to the time the API named: no quote
// is carried to a bar whose time lies at or beyond it, so the day stays short.
TEST(WindowChain, NoQuoteIsCarriedPastTheEndOfTheDaysRange) {
  const feed::ChainRequest req = request();
  const struct {
    std::int64_t end;
    const char* chain;
  } cases[] = {
      {at(572) - 1,
       "570 4506 [4500 0C 10/11] [4500 0P 4/5]\n"
       "571 4506 [4500 0C 10/11] [4500 0P 4/5]\n"},
      {at(572),
       "570 4506 [4500 0C 10/11] [4500 0P 4/5]\n"
       "571 4506 [4500 0C 10/11] [4500 0P 4/5]\n"},
      {at(572) + 1,
       "570 4506 [4500 0C 10/11] [4500 0P 4/5]\n"
       "571 4506 [4500 0C 10/11] [4500 0P 4/5]\n"
       "572 4506 [4500 0C 10/11] [4500 0P 4/5]\n"},
      {at(570) + 1, "570 4506 [4500 0C 10/11] [4500 0P 4/5]\n"},
      {at(570), ""},
  };
  for (const auto& c : cases) {
    WindowChain chain(req);
    start_with_the_4500_pair(chain);
    quote(chain, quote_line(1, at(570), 10, 11));
    quote(chain, quote_line(2, at(570), 4, 5));
    chain.end_quotes(c.end);
    EXPECT_EQ(render(chain.snapshots()), c.chain) << c.end - at(0);
  }
}

TEST(WindowChain, ParityTakesEachSidesLatestMidWhateverTheOrderOfBars) {
  const feed::ChainRequest req = request(3660, 1, /*session_end=*/602);
  WindowChain chain(req);
  start_with_the_4500_pair(chain);
  quote(chain, quote_line(1, at(600), 10, 12));
  quote(chain, quote_line(1, at(600), 11, 13));  // replaces the call's quote of 10/12
  quote(chain, quote_line(1, at(601), 20, 20));
  quote(chain, quote_line(2, at(601), 0.5, 1.5));
  quote(chain, quote_line(2, at(600), 0.05, 0.15));  // back to bar 600; the mid is 0.1
  quote(chain, quote_line(2, at(601), 1, 0));        // no ask: no mid, and no quote
  // A contract defined once quotes have begun.
  define(chain, 3, "SPXW  240308C04490000");
  define(chain, 4, "SPXW  240308P04490000");
  quote(chain, quote_line(3, at(601), 15, 15));
  quote(chain, quote_line(4, at(601), 5, 5));
  // A latest record without an ask price leaves its contract without a quote or a mid.
  quote(chain, R"({"ts_recv":")" + std::to_string(at(602) * 1'000'000'000) +
                   R"(","hd":{"instrument_id":1},"levels":[{"bid_px":"2000000000",)"
                   R"("ask_px":"9223372036854775807"}]})");
  quote(chain, quote_line(2, at(602), 1, 2));
  EXPECT_EQ(render(chain.snapshots()),
            "600 4511.9 [4500 0C 11/13] [4500 0P 0.05/0.15]\n"
            "601 4500 [4500 0C 20/20] [4490 0C 15/15] [4490 0P 5/5]\n"
            "602 4500 [4500 0P 1/2] [4490 0C 15/15] [4490 0P 5/5]\n");
}

// A market without a bid, as Databento writes it (the undefined price, null under
// pretty_px, with size 0), is the quote bid 0 with its ask: kept at its bar and carried over
// quiet minutes, but never paired, since its mid says nothing of the option's value; a
// negative bid is no bid either. A bar whose only pairs are one-sided has no spot, and so
// no snapshot. A record without an ask leaves its contract unquoted from its bar on.
TEST(WindowChain, AOneSidedQuoteIsTheBidZeroWithItsAskAndStaysOutOfParity) {
  const feed::ChainRequest req = request(3660, 1, /*session_end=*/603);
  WindowChain chain(req);
  start_with_the_4500_pair(chain);
  define(chain, 3, "SPXW  240308C04490000");
  define(chain, 4, "SPXW  240308P04490000");
  quote(chain, quote_line(3, at(600), 11, 12));
  quote(chain, quote_line(4, at(600), 1, 2));
  quote(chain, quote_line(1, at(600), 1, 1.5));
  quote(chain, bidless_quote_line(2, at(600), 0.5));  // the put, quiet at bar 601
  quote(chain, bidless_quote_line(1, at(601), 3, PriceForm::Pretty));
  quote(chain, empty_quote_line(2, at(602)));
  quote(chain, quote_line(1, at(602), -0.05, 0.1));
  quote(chain, bidless_quote_line(3, at(603), 12));  // no pair has two sides left
  EXPECT_EQ(render(chain.snapshots()),
            "600 4500 [4490 0C 11/12] [4490 0P 1/2] [4500 0C 1/1.5] [4500 0P 0/0.5]\n"
            "601 4500 [4490 0C 11/12] [4490 0P 1/2] [4500 0C 0/3] [4500 0P 0/0.5]\n"
            "602 4500 [4490 0C 11/12] [4490 0P 1/2] [4500 0C 0/0.1]\n");
}

// An SPXW bar 0 days from expiry, its underlying at 5100.20, with consistent two-sided
// pairs at 5095 (call 8.20, put 3.00), 5100 (6.30, 6.10) and 5105 (3.60, 8.40), mids
// each: the pair nearest each other is 5100's, and parity gives 6.30 - 6.10 + 5100 =
// 5100.20. The 5100 call quoted one-sided instead, no bid x 6.50, would have had the mid
// 3.25, so its pair would be nearest (|3.25 - 6.10| = 2.85) and give 5097.15. It stays in
// the bar as 0/6.5, and parity takes the nearest two-sided pair, 5105's: 3.60 - 8.40 +
// 5105 = 5100.20.
TEST(WindowChain, AOneSidedQuoteAtTheMoneyLeavesTheSpotToTheTwoSidedPairs) {
  const feed::ChainRequest req = request(3660, 1, /*session_end=*/600);
  for (const bool one_sided : {false, true}) {
    WindowChain chain(req);
    chain.start_day(k20240308);
    const char* symbols[] = {"SPXW  240308C05095000", "SPXW  240308P05095000",
                             "SPXW  240308C05100000", "SPXW  240308P05100000",
                             "SPXW  240308C05105000", "SPXW  240308P05105000"};
    for (std::uint32_t id = 0; id < 6; ++id) define(chain, id + 1, symbols[id]);
    quote(chain, quote_line(1, at(600), 8.1, 8.3));
    quote(chain, quote_line(2, at(600), 2.9, 3.1));
    quote(chain,
          one_sided ? bidless_quote_line(3, at(600), 6.5) : quote_line(3, at(600), 6.2, 6.4));
    quote(chain, quote_line(4, at(600), 6, 6.2));
    quote(chain, quote_line(5, at(600), 3.5, 3.7));
    quote(chain, quote_line(6, at(600), 8.3, 8.5));
    const auto snapshots = chain.snapshots();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_NEAR(snapshots[0].spot, 5100.20, 1e-9) << one_sided;
    EXPECT_EQ(render(snapshots),
              std::string("600 5100.2 [5095 0C 8.1/8.3] [5095 0P 2.9/3.1] [5100 0C ") +
                  (one_sided ? "0/6.5" : "6.2/6.4") +
                  "] [5100 0P 6/6.2] [5105 0C 3.5/3.7] [5105 0P 8.3/8.5]\n");
  }
}

// Lines come in time order; one that does not counts at its own minute all the same, the
// later of two lines of a minute being the contract's latest.
TEST(WindowChain, ALineOutOfTimeOrderCountsAtItsOwnMinute) {
  const feed::ChainRequest req = request();
  WindowChain chain(req);
  start_with_the_4500_pair(chain);
  quote(chain, quote_line(1, at(610), 10, 11));
  quote(chain, quote_line(2, at(610), 0.5, 1.5));
  quote(chain, quote_line(1, at(611), 20, 21));
  quote(chain, quote_line(2, at(611), 1, 2));
  quote(chain, quote_line(1, at(610), 9, 10));  // bar 610 again: the call's latest there
  quote(chain, quote_line(2, at(608), 2, 3));   // bar 608: the put stands from there
  quote(chain, quote_line(1, at(608), 5, 6));
  EXPECT_EQ(render(chain.snapshots()),
            "608 4503 [4500 0P 2/3] [4500 0C 5/6]\n"
            "609 4503 [4500 0P 2/3] [4500 0C 5/6]\n"
            "610 4508.5 [4500 0P 0.5/1.5] [4500 0C 9/10]\n"
            "611 4519 [4500 0P 1/2] [4500 0C 20/21]\n"
            "612 4519 [4500 0P 1/2] [4500 0C 20/21]\n");
}

TEST(WindowChain, AFarReachDoesNotWrapAround) {
  const feed::ChainRequest req = request(std::numeric_limits<std::uint32_t>::max());
  WindowChain chain(req);
  chain.start_day(k20240308);
  define(chain, 1, "SPXW  260320C04500000");
  EXPECT_TRUE(chain.has_contracts());
}

// A session may be given as minutes 0 to 65535; a day's bars end with its last minute, and
// room is taken for what the day holds, not for every minute named times every contract
// (hundreds of gigabytes).
TEST(WindowChain, AWideSessionOfManyContractsReservesOnlyWhatADayCanHold) {
  feed::ChainRequest req = request();
  req.session_start_minute = 0;
  req.session_end_minute = 65535;
  WindowChain chain(req);
  chain.start_day(k20240308);
  char symbol[32];
  for (std::uint32_t id = 0; id < 100'000; ++id) {
    std::snprintf(symbol, sizeof symbol, "SPXW  2403%02u%c%08u", 8 + id % 20,
                  id / 20 % 2 ? 'P' : 'C', 1000000 + id / 40 * 1000);
    ASSERT_TRUE(chain.add_definition(definition_line(id, symbol, at(0))));
  }
  quote(chain, quote_line(0, at(600), 10, 11));
  quote(chain, quote_line(20, at(600), 4, 5));  // the put of the same expiry and strike
  const auto snapshots = chain.snapshots();
  ASSERT_EQ(snapshots.size(), 1440u - 600);  // bars 600 to 1439, the pair carried
  EXPECT_EQ(snapshots.back().time, (engine::market::Timestamp{k20240308, 1439}));
  EXPECT_EQ(snapshots.back().quotes.size(), 2u);
}

TEST(WindowChain, AnUnreadableLineIsAParseError) {
  const feed::ChainRequest req = request();
  WindowChain chain(req);
  chain.start_day(k20240308);
  const auto definition = chain.add_definition(R"({"hd":{"instrument_id":1},"raw_symbol":)");
  ASSERT_FALSE(definition);
  EXPECT_TRUE(std::holds_alternative<ParseError>(definition.error()));
  define(chain, 1, "SPXW  240308C04500000");
  const auto quote = chain.add_quote("not json");
  ASSERT_FALSE(quote);
  EXPECT_EQ(std::get<ParseError>(quote.error()).message, "expected ident at line 1 column 2");
}

}  // namespace
}  // namespace databento
