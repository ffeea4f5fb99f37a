/*
 * Tests the request's check, its day count, its JSON reading and the Underlying JSON form.
 * validate() is driven through refusal(), which maps a pass to the empty string. JSON cases go
 * through read_both, whose text and value results come from reading the same JSON straight from
 * text and from a parsed value, and the tests expect both to agree, in the accepted value or in
 * the refusal's message.
 */
#include "feed/chain_request.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/json/json.h"
#include "platform/json/test_readers.h"

namespace feed {
namespace {

using platform::json::testing::read_both;
using platform::json::testing::same_error;

// The baseline every test edits: a valid request whose JSON form kRequestText spells out, with an
// 11-day window from 19800 to 19810.
ChainRequest valid_request() {
  return ChainRequest{.option_root = "SPXW",
                      .underlying = underlying::Index{"SPX"},
                      .start = 19800,
                      .end = 19810,
                      .interval_minutes = 5,
                      .max_dte = 30,
                      .session_start_minute = 570,
                      .session_end_minute = 960,
                      .rate = 0.05,
                      .dividend_yield = 0.013};
}

// The check's result as text: "" for a pass.
std::string refusal(const ChainRequest& r) {
  // validate() answers expected<void, string>, so its truth value says pass and error() holds the
  // refusal's text.
  auto checked = r.validate();
  return checked ? "" : checked.error();
}

TEST(ChainRequestValidate, ChecksWindowThenIntervalThenSession) {
  ChainRequest r = valid_request();
  EXPECT_EQ(refusal(r), "");

  // All three checks are broken at once, so each step below repairs one and shows that the next
  // check in order reports.
  r.start = 20000;
  r.end = 19999;
  r.interval_minutes = 45;
  r.session_end_minute = r.session_start_minute;
  EXPECT_EQ(refusal(r), "end date precedes start date");  // the first failure only
  r.end = 20000;                                          // a one-day window
  EXPECT_EQ(refusal(r), "interval of 45 minutes is not one of [1, 5, 10, 15, 30, 60]");
  r.interval_minutes = 60;
  EXPECT_EQ(refusal(r), "session ends before it starts");

  // Days compare as signed numbers.
  r = valid_request();
  r.start = -5;
  r.end = -1;
  EXPECT_EQ(refusal(r), "");
}

TEST(ChainRequestValidate, AcceptsOnlyTheSixIntervals) {
  for (std::uint16_t interval : {1, 5, 10, 15, 30, 60}) {
    ChainRequest r = valid_request();
    r.interval_minutes = interval;
    EXPECT_EQ(refusal(r), "") << interval;
  }
  // 0 is refused like any other unlisted value, and 65535 is the widest a u16 interval can be; the
  // expected text is rebuilt from each value.
  for (std::uint16_t interval : {0, 2, 45, 61, 120, 65535}) {
    ChainRequest r = valid_request();
    r.interval_minutes = interval;
    EXPECT_EQ(refusal(r), "interval of " + std::to_string(interval) +
                              " minutes is not one of [1, 5, 10, 15, 30, 60]");
  }
}

TEST(ChainRequestValidate, SessionMustSpanAMinute) {
  struct Case {
    std::uint16_t start, end;
    const char* refusal;
  };
  // Equal start and end is refused, while ends one minute apart pass, since validate only needs
  // the end after the start.
  const Case cases[] = {
      {570, 960, ""},
      {960, 960, "session ends before it starts"},
      {961, 960, "session ends before it starts"},
      {959, 960, ""},
      {0, 65535, ""},  // minutes past the day's end are not checked
  };
  for (const Case& c : cases) {
    ChainRequest r = valid_request();
    r.session_start_minute = c.start;
    r.session_end_minute = c.end;
    EXPECT_EQ(refusal(r), c.refusal) << c.start << " to " << c.end;
  }
}

// The valid request as JSON; the refusal test finds and replaces member text inside it, so each
// fragment it searches for must appear here as written.
constexpr const char* kRequestText = R"({
  "option_root": "SPXW", "underlying": {"kind": "index", "symbol": "SPX"},
  "start": 19800, "end": 19810, "interval_minutes": 5, "max_dte": 30,
  "session_start_minute": 570, "session_end_minute": 960,
  "rate": 0.05, "dividend_yield": 0.013})";

TEST(ChainRequestWindowDays, CountsBothEndsAndNeverWraps) {
  ChainRequest r = valid_request();
  // 19810 - 19800 + 1 = 11, both ends counted.
  EXPECT_EQ(r.window_days(), 11u);
  r.end = r.start;
  EXPECT_EQ(r.window_days(), 1u);
  r.end = r.start - 1;
  EXPECT_EQ(r.window_days(), 0u);
  // The widest window, INT32_MIN to INT32_MAX, spans 2^32 days, one more than a uint32 can hold.
  r.start = std::numeric_limits<engine::market::DayNumber>::min();
  r.end = std::numeric_limits<engine::market::DayNumber>::max();
  EXPECT_EQ(r.window_days(), std::uint64_t{1} << 32);
}

TEST(ChainRequestJson, ReadsObjectsAndArraysFromTextAndFromValues) {
  // Three spellings of one request: the object, the same object reordered with an unknown member
  // and the underlying as a pair, and the ten-value array.
  const std::string cases[] = {
      kRequestText,
      // Members in another order, an unknown member ignored.
      R"({"dividend_yield": 0.013, "rate": 0.05, "session_end_minute": 960, "extra": [1, {}],
          "session_start_minute": 570, "max_dte": 30, "interval_minutes": 5, "end": 19810,
          "start": 19800, "underlying": ["index", "SPX"], "option_root": "SPXW"})",
      R"(["SPXW", {"symbol": "SPX", "kind": "index"}, 19800, 19810, 5, 30, 570, 960, 0.05,
          0.013])",
  };
  for (const std::string& text : cases) {
    // Each text is read twice, once from text and once from a parsed value, and both must equal
    // valid_request().
    auto both = read_both<ChainRequest>(text);
    ASSERT_TRUE(both.text.has_value()) << text << ": " << both.text.error().message();
    EXPECT_EQ(*both.text, valid_request()) << text;
    EXPECT_EQ(both.value.value(), valid_request()) << text;
  }
}

TEST(ChainRequestJson, NumbersKeepTheirWidths) {
  // Puts each integer member at an edge of its width: i32 days, u32 max_dte, u16 minutes.
  auto r = platform::json::from_text<ChainRequest>(
      R"(["X", ["stock", "X"], -2147483648, 2147483647, 1, 4294967295, 0, 65535, 0, -1])");
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->start, INT32_MIN);
  EXPECT_EQ(r->end, INT32_MAX);
  EXPECT_EQ(r->max_dte, UINT32_MAX);
  EXPECT_EQ(r->session_end_minute, 65535);
  EXPECT_EQ(r->rate, 0.0);  // an integer reads as a float
  EXPECT_EQ(r->dividend_yield, -1.0);
}

TEST(ChainRequestJson, Refusals) {
  // Each case replaces one member's text in the valid request.
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  // Each case names text to find and its replacement; an empty replacement deletes the member
  // together with one comma, so the object stays valid JSON and only the missing-field message
  // appears.
  const Case cases[] = {
      {R"("interval_minutes": 5)", R"("interval_minutes": 5.0)",
       "invalid type: floating point `5.0`, expected u16"},
      {R"("interval_minutes": 5)", R"("interval_minutes": 65536)",
       "invalid value: integer `65536`, expected u16"},
      {R"("start": 19800)", R"("start": 2147483648)",
       "invalid value: integer `2147483648`, expected i32"},
      {R"("start": 19800)", R"("start": 1.98e4)",
       "invalid type: floating point `19800.0`, expected i32"},
      {R"("max_dte": 30)", R"("max_dte": -1)", "invalid value: integer `-1`, expected u32"},
      {R"("max_dte": 30)", R"("max_dte": 4294967296)",
       "invalid value: integer `4294967296`, expected u32"},
      {R"("option_root": "SPXW")", R"("option_root": 5)",
       "invalid type: integer `5`, expected a string"},
      {R"(, "dividend_yield": 0.013)", "", "missing field `dividend_yield`"},
      {R"("option_root": "SPXW", )", "", "missing field `option_root`"},
      {R"("rate": 0.05)", R"("rate": "0.05")", "invalid type: string \"0.05\", expected f64"},
      {R"("rate": 0.05)", R"("rate": null)", "invalid type: null, expected f64"},
  };
  for (const Case& c : cases) {
    std::string text = kRequestText;
    // A fragment that is not found fails the case at once, rather than testing the unchanged
    // request.
    std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    EXPECT_EQ(same_error(read_both<ChainRequest>(text)), c.message) << text;
  }

  // Nine values where the array form needs ten.
  EXPECT_EQ(same_error(read_both<ChainRequest>(R"(["SPXW", ["index", "SPX"], 1, 2, 5, 30, 570,
                                                    960, 0.05])")),
            "invalid length 9, expected struct ChainRequest with 10 elements");
  EXPECT_EQ(same_error(read_both<ChainRequest>(R"("SPXW")")),
            "invalid type: string \"SPXW\", expected struct ChainRequest");
  // A repeated member is checked from text only, where the message carries its line and column.
  EXPECT_EQ(
      platform::json::from_text<ChainRequest>(R"({"start": 1, "start": 2})").error().message(),
      "duplicate field `start` at line 1 column 21");
}

TEST(UnderlyingJson, ReadsEitherMemberOrderAndThePair) {
  // The kind may follow the symbol, a symbol keeps its spaces and case, an unknown member is
  // ignored, and a kind given as an object with a null value also reads.
  const std::pair<const char*, Underlying> cases[] = {
      {R"({"symbol": "SPX", "kind": "index"})", underlying::Index{"SPX"}},
      {R"({"kind": "stock", "symbol": " spy ", "note": 1})", underlying::Stock{" spy "}},
      {R"(["stock", "SPY"])", underlying::Stock{"SPY"}},
      {R"({"kind": {"index": null}, "symbol": ""})", underlying::Index{""}},
  };
  for (const auto& [text, expected] : cases) {
    auto both = read_both<Underlying>(text);
    ASSERT_TRUE(both.text.has_value()) << text << ": " << both.text.error().message();
    EXPECT_EQ(*both.text, expected) << text;
    EXPECT_EQ(both.value.value(), expected) << text;
  }
  Underlying stock = underlying::Stock{"AAPL"};
  EXPECT_FALSE(stock.is_index());
  EXPECT_EQ(stock.symbol(), "AAPL");
}

TEST(UnderlyingJson, Refusals) {
  // Variant names match by exact case: "Index" is refused just like "etf".
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind": "etf", "symbol": "SPY"})", "unknown variant `etf`, expected `index` or `stock`"},
      {R"({"kind": "Index", "symbol": "SPX"})",
       "unknown variant `Index`, expected `index` or `stock`"},
      {R"({"kind": "stock", "symbol": 500})", "invalid type: integer `500`, expected a string"},
      {R"({"kind": "stock"})", "missing field `symbol`"},
      {R"({"symbol": "SPY"})", "missing field `kind`"},
      {R"(["stock"])", "invalid length 1, expected adjacently tagged enum Underlying"},
      {R"("SPY")", "invalid type: string \"SPY\", expected adjacently tagged enum Underlying"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(same_error(read_both<Underlying>(text)), message) << text;
  }
  // A third element in the pair form is refused; only that it fails is checked, not its message.
  EXPECT_FALSE(platform::json::from_text<Underlying>(R"(["stock", "SPY", "x"])").has_value());
  EXPECT_EQ(platform::json::from_text<Underlying>(R"({"kind": "stock", "kind": "index"})")
                .error()
                .message(),
            "duplicate field `kind` at line 1 column 25");
}

}  // namespace
}  // namespace feed
