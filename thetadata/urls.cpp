/*
 * Builds each URL by concatenation: the endpoint's base URL, a path for the version, and a query
 * assembled by small formatters. interval_text and time_text serve version 3, milliseconds serves
 * version 2, and day_text serves both. Symbols pass through percent_encoded before they join a
 * query. Endpoint methods choose their format by version_.
 */
#include "thetadata/urls.h"

#include <cstdio>

#include "engine/market/calendar.h"
#include "feed/http/percent_encoding.h"
#include "thetadata/expiration.h"

namespace thetadata {
namespace {

using feed::http::percent_encoded;

std::string interval_text(std::uint16_t minutes) {
  // Only 60 becomes "1h"; 30 gives "30m" and 120 gives "120m".
  return minutes == 60 ? "1h" : std::to_string(minutes) + "m";
}

std::string time_text(engine::market::MinuteOfDay minute) {
  char buf[32];
  // Minute 570 gives "09:30:00.000" and minute 960 gives "16:00:00.000".
  std::snprintf(buf, sizeof buf, "%02u:%02u:00.000", unsigned(minute / 60), unsigned(minute % 60));
  return buf;
}

std::string day_text(engine::market::DayNumber day) {
  return std::to_string(engine::market::yyyymmdd_of(day));
}

// Version 2 takes times in milliseconds: a 5-minute interval is 300000, and minute 570 of the day
// is 34200000.
std::string milliseconds(std::uint64_t minutes) { return std::to_string(minutes * 60000); }

}  // namespace

std::string default_base_url(ApiVersion version) {
  return "http://127.0.0.1:" + std::to_string(terminal_port(version));
}

namespace v3 {

std::string range(const feed::ChainRequest& r) {
  return "interval=" + interval_text(r.interval_minutes) + "&start_date=" + day_text(r.start) +
         "&end_date=" + day_text(r.end) + "&start_time=" + time_text(r.session_start_minute) +
         "&end_time=" + time_text(r.session_end_minute) + "&format=json";
}

}  // namespace v3

std::string Endpoint::v2_range(const feed::ChainRequest& r) {
  return "start_date=" + day_text(r.start) + "&end_date=" + day_text(r.end) +
         "&ivl=" + milliseconds(r.interval_minutes) +
         "&start_time=" + milliseconds(r.session_start_minute) +
         "&end_time=" + milliseconds(r.session_end_minute);
}

std::string Endpoint::one_day_quotes(const feed::ChainRequest& r,
                                     engine::market::DayNumber day) const {
  // The span runs from `day` to the listed horizon of day + max_dte and is computed in 64 bits; it
  // is sent as max_dte so the terminal's own count reaches that horizon.
  const std::int64_t reach = listed_horizon(std::int64_t{day} + r.max_dte) - day;
  // "expiration=*" asks for every expiration in one answer; interval and session are written as in
  // v3::range, but a single date replaces the start and end dates.
  return base_url_ + "/v3/option/history/quote?symbol=" + percent_encoded(r.option_root) +
         "&expiration=*&date=" + day_text(day) + "&max_dte=" + std::to_string(reach) +
         "&interval=" + interval_text(r.interval_minutes) +
         "&start_time=" + time_text(r.session_start_minute) +
         "&end_time=" + time_text(r.session_end_minute) + "&format=json";
}

std::string Endpoint::expirations(std::string_view option_root) const {
  if (version_ == ApiVersion::V3) {
    return base_url_ + "/v3/option/list/expirations?symbol=" + percent_encoded(option_root) +
           "&format=json";
  }
  return base_url_ + "/v2/list/expirations?root=" + percent_encoded(option_root);
}

std::string Endpoint::expiry_quotes(const feed::ChainRequest& r,
                                    engine::market::DayNumber expiration) const {
  if (version_ == ApiVersion::V3) {
    return base_url_ + "/v3/option/history/quote?symbol=" + percent_encoded(r.option_root) +
           "&expiration=" + day_text(expiration) + "&" + v3::range(r);
  }
  return base_url_ + "/v2/bulk_hist/option/quote?root=" + percent_encoded(r.option_root) +
         "&exp=" + day_text(expiration) + "&" + v2_range(r);
}

std::string Endpoint::underlying_prices(const feed::ChainRequest& r) const {
  const bool index = r.underlying.is_index();
  const std::string symbol = percent_encoded(r.underlying.symbol());
  if (version_ == ApiVersion::V3) {
    return base_url_ + "/v3/" + (index ? "index/history/price" : "stock/history/ohlc") +
           "?symbol=" + symbol + "&" + v3::range(r);
  }
  return base_url_ + "/v2/" + (index ? "hist/index/price" : "hist/stock/ohlc") + "?root=" + symbol +
         "&" + v2_range(r);
}

}  // namespace thetadata
