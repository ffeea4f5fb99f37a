/*
 * Table-driven tests for price, Record::market and Record::utc_seconds, with each failure message
 * tagged by its case index. The price cases cover nanodollar integers, floats, decimal and integer
 * text, the undefined sentinel, the 1e9-dollar bound and malformed text. The market cases pair
 * different forms of bid and ask. The time cases build records through timed and check the
 * precedence of ts_recv, floor rounding, float saturation and ISO text.
 */
#include "databento/dbn/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace databento::dbn {
namespace {

TEST(Price, ReadsNanodollarsDecimalTextAndFloats) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    std::optional<Scalar> scalar;
    std::optional<double> dollars;
  } cases[] = {
      {Scalar{std::int64_t{4'500'000'000'000}}, 4500.0},
      {Scalar{std::int64_t{4'500'250'000'000}}, 4500.25},
      {Scalar{std::int64_t{-50'000'000}}, -0.05},
      {Scalar{std::int64_t{0}}, 0.0},
      {Scalar{kUndefinedPrice}, std::nullopt},
      {Scalar{std::int64_t{999'999'999'000'000'000}}, 999'999'999.0},
      {Scalar{std::int64_t{1'000'000'000'000'000'000}}, std::nullopt},  // 1e9 dollars
      {Scalar{std::int64_t{-1'000'000'000'000'000'000}}, std::nullopt},
      {Scalar{4500.25}, 4500.25},
      {Scalar{1e9}, std::nullopt},
      {Scalar{kNaN}, std::nullopt},
      {Scalar{kInf}, std::nullopt},
      {Scalar{std::string("4500.25")}, 4500.25},
      {Scalar{std::string(" +4500.25 ")}, 4500.25},
      {Scalar{std::string("-0.05")}, -0.05},
      {Scalar{std::string("4500250000000")}, 4500.25},
      {Scalar{std::string(" +4500250000000\t")}, 4500.25},
      {Scalar{std::string("9223372036854775807")}, std::nullopt},
      {Scalar{std::string("9223372036854775808")}, std::nullopt},  // overflow
      {Scalar{std::string("1000000000.0")}, std::nullopt},
      {Scalar{std::string("inf.")}, std::nullopt},
      {Scalar{std::string("nan.")}, std::nullopt},
      {Scalar{std::string("+-1.5")}, std::nullopt},
      {Scalar{std::string("1.5x")}, std::nullopt},
      {Scalar{std::string("4500")}, 4500e-9},  // integer text is nanodollars too
      {Scalar{std::string("45e2")}, std::nullopt},
      {Scalar{std::string("")}, std::nullopt},
      {Scalar{std::string("-")}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::optional<double> dollars = price(cases[i].scalar);
    // Presence is compared first, and the values only when both exist, so a case expecting nothing
    // never dereferences an empty optional.
    EXPECT_EQ(dollars.has_value(), cases[i].dollars.has_value()) << "case " << i;
    if (dollars && cases[i].dollars) {
      EXPECT_DOUBLE_EQ(*dollars, *cases[i].dollars) << "case " << i;
    }
  }
}

// Databento writes an empty side as the undefined price (null under pretty_px) with size
// 0: an empty bid beside an ask is the quote bid 0, as ThetaData answers the same market;
// without an ask price there is no quote.
TEST(RecordMarket, AnEmptyBidIsZeroAndAnEmptyAskIsNoQuote) {
  // undefined and undefined_text are the same sentinel, as an integer and as text. Both must count
  // as an empty side.
  const Scalar undefined{kUndefinedPrice};
  const Scalar undefined_text{std::string("9223372036854775807")};
  // ask_nanos is integer text, read as 50'000'000 nanodollars or 0.05. ask_pretty has a '.' and is
  // read as dollars, also 0.05.
  const Scalar ask_nanos{std::string("50000000")};
  const Scalar ask_pretty{std::string("0.050000000")};
  const Scalar bid_nanos{std::int64_t{1'250'000'000}};
  const struct {
    std::optional<Scalar> bid;
    std::optional<Scalar> ask;
    std::optional<BidAsk> market;
  } cases[] = {
      {bid_nanos, Scalar{std::string("1400000000")}, BidAsk{.bid = 1.25, .ask = 1.4}},
      {Scalar{std::int64_t{0}}, ask_nanos, BidAsk{.bid = 0, .ask = 0.05}},
      {undefined, ask_nanos, BidAsk{.bid = 0, .ask = 0.05}},
      {undefined_text, ask_nanos, BidAsk{.bid = 0, .ask = 0.05}},
      {std::nullopt, ask_pretty, BidAsk{.bid = 0, .ask = 0.05}},  // pretty_px: a null bid
      {bid_nanos, undefined, std::nullopt},
      {bid_nanos, std::nullopt, std::nullopt},
      {undefined, undefined_text, std::nullopt},  // both sides empty
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Record record;
    // Only the level is set, because market reads nothing else.
    record.first_level = Level{.bid_px = cases[i].bid, .ask_px = cases[i].ask};
    // BidAsk's defaulted == is exact on doubles. This holds because dividing an exact integer by
    // 1e9 rounds to the same double as the literal: 1400000000 / 1e9 gives 1.4.
    EXPECT_EQ(record.market(), cases[i].market) << "case " << i;
  }
  EXPECT_EQ(Record{}.market(), std::nullopt);  // no level
}

// A header, with a fixed instrument_id, is created only when ts_event is given, so the no-event
// case also has no header.
Record timed(std::optional<Scalar> ts_recv, std::optional<Scalar> ts_event) {
  Record record;
  record.ts_recv = std::move(ts_recv);
  if (ts_event) record.hd = Header{.instrument_id = 7, .ts_event = std::move(ts_event)};
  return record;
}

constexpr std::int64_t k20240308At143100 = 1709908260;  // 2024-03-08 14:31:00 UTC

TEST(RecordTime, PrefersTsRecvThenTsEvent) {
  const Scalar recv{std::int64_t{k20240308At143100 * 1'000'000'000}};
  const Scalar event{std::int64_t{(k20240308At143100 - 60) * 1'000'000'000}};
  // ts_recv wins even though ts_event is also present, 60 seconds earlier.
  EXPECT_EQ(timed(recv, event).utc_seconds(), k20240308At143100);
  EXPECT_EQ(timed(std::nullopt, event).utc_seconds(), k20240308At143100 - 60);
  EXPECT_EQ(timed(std::nullopt, std::nullopt).utc_seconds(), std::nullopt);
  // A present but unreadable ts_recv does not fall back to the event time.
  EXPECT_EQ(timed(Scalar{std::string("soon")}, event).utc_seconds(), std::nullopt);

  // A header that exists but has no ts_event must also give nothing.
  Record header_without_time;
  header_without_time.hd = Header{.instrument_id = 7, .ts_event = std::nullopt};
  EXPECT_EQ(header_without_time.utc_seconds(), std::nullopt);
}

TEST(RecordTime, ReadsEveryFormOfATime) {
  // kMax / 1e9 is the expected positive saturation, since truncation and floor agree for
  // non-negative values.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // -1e300 saturates to kMin nanoseconds. Flooring that lands one below kMin / 1e9, because C++
  // division truncates and kMin is not a multiple of 1e9.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    Scalar time;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {std::int64_t{1'709'908'260'999'999'999}, k20240308At143100},
      {std::int64_t{-1}, -1},  // rounded toward negative infinity
      {std::int64_t{-1'000'000'000}, -1},
      {std::int64_t{-1'000'000'001}, -2},
      {kMax, kMax / 1'000'000'000},
      {1709908260.5e9, k20240308At143100},
      {-0.5, 0},  // truncated toward zero first
      {-1.5, -1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e300, kMax / 1'000'000'000},
      {-1e300, kMin / 1'000'000'000 - 1},
      {std::string("2024-03-08T14:31:00.999Z"), k20240308At143100},
      {std::string("2024-03-08 14:31:00"), std::nullopt},
      {std::string("not a Time"), std::nullopt},
      {std::string(" 1709908260000000000 "), k20240308At143100},
      {std::string("+1709908260000000000"), k20240308At143100},
      {std::string("-1"), -1},
      {std::string("17099082600.5"), std::nullopt},
      {std::string("99999999999999999999"), std::nullopt},
      {std::string(""), std::nullopt},
      {std::string("+"), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each time goes into ts_recv alone, so these cases never reach the fallback.
    EXPECT_EQ(timed(cases[i].time, std::nullopt).utc_seconds(), cases[i].seconds) << "case " << i;
  }
}

}  // namespace
}  // namespace databento::dbn
