/*
 * Builds single JSON lines of Databento records by string concatenation. A shared header member
 * serves both definitions and quotes, prices are written in the fixed or pretty form, and the
 * quote members hold one level. Times are taken in whole seconds, turned into nanoseconds and
 * written quoted, as every 64-bit value here is.
 */
#include "testing/fake_databento_lines.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace testing_support::fake_databento {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::string quoted(std::int64_t value) { return '"' + std::to_string(value) + '"'; }

// Rounds to the nearest nanodollar rather than truncating, so a product that lands just under a
// whole number still gives it: 0.05 is written "50000000".
std::string nanodollars(double dollars) { return quoted(std::llround(dollars * 1e9)); }

std::string header(std::uint32_t instrument_id, std::int64_t event_nanos, int rtype) {
  return R"("hd":{"ts_event":)" + quoted(event_nanos) + R"(,"rtype":)" + std::to_string(rtype) +
         R"(,"publisher_id":30,"instrument_id":)" + std::to_string(instrument_id) + "}";
}

// A price of a level in `form`; nothing is the undefined price of an empty side.
std::string price(std::optional<double> dollars, PriceForm form) {
  if (form == PriceForm::Fixed) {
    // The fixed form writes an empty side as the largest int64, the undefined price, quoted like
    // any other price.
    return dollars ? nanodollars(*dollars) : std::string(R"("9223372036854775807")");
  }
  // The pretty form writes an empty side as JSON null and a real price with nine decimals, so 0.05
  // becomes "0.050000000".
  if (!dollars) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "\"%.9f\"", *dollars);
  return text;
}

// The members after the header; an empty side has size 0.
std::string quote_members(std::optional<double> bid, std::optional<double> ask,
                          PriceForm form = PriceForm::Fixed) {
  // The trade price at the top is always the undefined price of `form`. A present side gets size
  // 12 (bid) or 7 (ask), and an empty side gets size 0.
  return R"("price":)" + price(std::nullopt, form) +
         R"(,"size":0,"side":"N","flags":0,"levels":[{"bid_px":)" + price(bid, form) +
         R"(,"ask_px":)" + price(ask, form) + R"(,"bid_sz":)" + (bid ? "12" : "0") +
         R"(,"ask_sz":)" + (ask ? "7" : "0") + R"(,"bid_pb":30,"ask_pb":30}])";
}

std::string quote_record(std::uint32_t instrument_id, std::int64_t utc_seconds,
                         std::optional<double> bid, std::optional<double> ask, PriceForm form) {
  // ts_recv is the given second and hd.ts_event is two seconds earlier: 100 gives ts_recv
  // "100000000000" and ts_event "98000000000".
  const std::int64_t nanos = utc_seconds * kNanosPerSecond;
  return R"({"ts_recv":)" + quoted(nanos) + "," +
         header(instrument_id, nanos - 2 * kNanosPerSecond, 194) + "," +
         quote_members(bid, ask, form) + "}";
}

}  // namespace

std::string definition_line(std::uint32_t instrument_id, std::string_view raw_symbol,
                            std::int64_t utc_seconds) {
  const std::int64_t nanos = utc_seconds * kNanosPerSecond;
  // Unlike a quote, a definition is received 1234 nanoseconds after its event time, and the event
  // time is the given second exactly.
  return R"({"ts_recv":)" + quoted(nanos + 1234) + "," + header(instrument_id, nanos, 19) +
         R"(,"raw_symbol":")" + std::string(raw_symbol) +
         R"(","security_update_action":"A","instrument_class":"C","strike_price":)"
         R"("4500000000000","expiration":"1709931600000000000",)"
         R"("high_limit_price":"9223372036854775807","leg_count":0})";
}

std::string quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds, double bid,
                       double ask) {
  return quote_record(instrument_id, utc_seconds, bid, ask, PriceForm::Fixed);
}

std::string event_timed_quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds,
                                   double bid, double ask) {
  // This line has no ts_recv member, its event time is the given second itself, and its prices are
  // always in the fixed form.
  return "{" + header(instrument_id, utc_seconds * kNanosPerSecond, 194) + "," +
         quote_members(bid, ask) + "}";
}

std::string bidless_quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds, double ask,
                               PriceForm form) {
  // The bid is passed as nullopt, so its price is the undefined one of `form` and bid_sz is 0.
  return quote_record(instrument_id, utc_seconds, std::nullopt, ask, form);
}

std::string empty_quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds,
                             PriceForm form) {
  return quote_record(instrument_id, utc_seconds, std::nullopt, std::nullopt, form);
}

}  // namespace testing_support::fake_databento
