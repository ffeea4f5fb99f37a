// The terminal's request URLs, for both API versions.
//
// Every URL is the terminal's base URL ("http://127.0.0.1:25503": scheme, host and port,
// no path, no trailing slash) followed by a path and query of the version. Days are written
// YYYYMMDD (the proleptic Gregorian date of the day number); symbols (the option root, the
// underlying's symbol) are percent-encoded byte by byte outside A-Z a-z 0-9 - . _ ~, so a
// root can add nothing to the query (real roots such as SPXW pass unchanged). Pure;
// callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/market/timestamp.h"
#include "feed/chain_request.h"
#include "thetadata/api_version.h"

namespace thetadata {

// "http://127.0.0.1:<port of the version>".
std::string default_base_url(ApiVersion version);

namespace v3 {

// "interval={}&start_date={}&end_date={}&start_time={}&end_time={}&format=json": the bar
// interval ("1h" for 60 minutes, otherwise "<n>m"), the window's first and last day, and
// the session's start and end as "HH:MM:00.000".
std::string range(const feed::ChainRequest& request);

}  // namespace v3

// The URLs of one terminal.
class Endpoint {
 public:
  Endpoint(ApiVersion version, std::string base_url)
      : version_(version), base_url_(std::move(base_url)) {}

  ApiVersion version() const { return version_; }
  const std::string& base_url() const { return base_url_; }

  // Version 3 only: the quotes of every expiration of `day` within the request's
  // `max_dte`, at its interval and session. The terminal counts days to the expiration it
  // lists, so it is asked for as far as listed_horizon (expiration.h) reaches from `max_dte`
  // days on: a day more from a Friday, whose Saturday monthly expires that Friday, and two
  // from the Thursday before Good Friday, whose Saturday monthly expires that Thursday.
  std::string one_day_quotes(const feed::ChainRequest& request,
                             engine::market::DayNumber day) const;
  // The expiration list of `option_root`.
  std::string expirations(std::string_view option_root) const;
  // The quotes of one expiration over the request's whole window.
  std::string expiry_quotes(const feed::ChainRequest& request,
                            engine::market::DayNumber expiration) const;
  // The underlying's prices over the request's whole window: the index price path or the
  // stock bar path of the version, by the underlying's kind.
  std::string underlying_prices(const feed::ChainRequest& request) const;

 private:
  // The version-2 range: first and last day, the interval and the session start and end in
  // milliseconds (of the day for the session).
  static std::string v2_range(const feed::ChainRequest& request);

  ApiVersion version_;
  std::string base_url_;
};

}  // namespace thetadata
