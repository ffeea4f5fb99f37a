#include "testing/fake_databento_lines.h"

#include <cmath>

namespace testing_support::fake_databento {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::string quoted(std::int64_t value) { return '"' + std::to_string(value) + '"'; }

std::string nanodollars(double dollars) { return quoted(std::llround(dollars * 1e9)); }

std::string header(std::uint32_t instrument_id, std::int64_t event_nanos, int rtype) {
  return R"("hd":{"ts_event":)" + quoted(event_nanos) + R"(,"rtype":)" + std::to_string(rtype) +
         R"(,"publisher_id":30,"instrument_id":)" + std::to_string(instrument_id) + "}";
}

std::string quote_members(double bid, double ask) {
  return R"("price":"9223372036854775807","size":0,"side":"N","flags":0,"levels":[{"bid_px":)" +
         nanodollars(bid) + R"(,"ask_px":)" + nanodollars(ask) +
         R"(,"bid_sz":12,"ask_sz":7,"bid_pb":30,"ask_pb":30}])";
}

}  // namespace

std::string definition_line(std::uint32_t instrument_id, std::string_view raw_symbol,
                            std::int64_t utc_seconds) {
  const std::int64_t nanos = utc_seconds * kNanosPerSecond;
  return R"({"ts_recv":)" + quoted(nanos + 1234) + "," + header(instrument_id, nanos, 19) +
         R"(,"raw_symbol":")" + std::string(raw_symbol) +
         R"(","security_update_action":"A","instrument_class":"C","strike_price":)"
         R"("4500000000000","expiration":"1709931600000000000",)"
         R"("high_limit_price":"9223372036854775807","leg_count":0})";
}

std::string quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds, double bid,
                       double ask) {
  const std::int64_t nanos = utc_seconds * kNanosPerSecond;
  return R"({"ts_recv":)" + quoted(nanos) + "," +
         header(instrument_id, nanos - 2 * kNanosPerSecond, 194) + "," + quote_members(bid, ask) +
         "}";
}

std::string event_timed_quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds,
                                   double bid, double ask) {
  return "{" + header(instrument_id, utc_seconds * kNanosPerSecond, 194) + "," +
         quote_members(bid, ask) + "}";
}

}  // namespace testing_support::fake_databento
