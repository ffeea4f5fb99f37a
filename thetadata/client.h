// The chain source for the ThetaData Terminal: one day of an option chain as snapshots.
//
// The terminal is a program the user runs on this machine; it answers plain HTTP GETs on
// the loopback address, API version 3 on port 25503 and version 2 on port 25510. Given a
// chain request (one day, as the loading pipeline asks), the client collects every quote of
// the option root at every bar of the session for the expirations within `max_dte` of the
// window, and the underlying's price at every bar, tests the quotes for the signs of a
// misread answer, and assembles both into snapshots.
//
// Quotes come by one of two request shapes: one request per day for all expirations
// (version 3, for small requests: request_size at most 1,500), or one request per
// expiration (version 2 always; version 3 for larger requests, or when the terminal refuses
// the all-expirations form with its permission status 403 or 471, which redoes the whole
// window by expiration). Per-expiration requests run in waves of at most 4 threads.
//
// Quotes carry the day their option expires for the engine (expiration.h): a monthly that
// the terminal lists on a Saturday expires on the Friday before (the Thursday before when
// that Friday is Good Friday). Requests still name the day the terminal lists.
//
// Every request goes through fetch(), which retries what the terminal or the connection may
// clear by themselves (429, 474 and 571, and transport failures other than a refused
// connection: at most three times, pausing 1, 2 and 3 s), names the terminal's error
// statuses, and follows version-2 page links that stay on a loopback host.
//
// The requests of all the threads that share a client are at the terminal at most
// max_in_flight() at a time, which the terminal takes without refusing (request_slots.h):
// 16 with version 3 (its default queue, whatever the account's tier runs at once) and 4
// with version 2 (its default HTTP_CONCURRENCY). The 429 retries stay for a terminal set
// up to take fewer.
//
// Borrows the transport for its whole life. Immutable once built but for its request slots,
// which have their own lock; every operation may run on many threads at once (the
// pipeline's day threads share one client, and each call shares it again with its
// per-expiration threads). All failures are ThetaError values.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/market/snapshot.h"
#include "feed/chain_request.h"
#include "feed/http/stop_signal.h"
#include "feed/http/transport.h"
#include "feed/quote_row.h"
#include "thetadata/api_version.h"
#include "thetadata/request_slots.h"
#include "thetadata/theta_error.h"
#include "thetadata/urls.h"

namespace thetadata {

// Bars of the session times (max_dte + 1), in 64-bit arithmetic: bars = (session end -
// session start) as a 16-bit difference, divided by the interval (0 counts as 1), plus 1.
std::uint64_t request_size(const feed::ChainRequest& request);

// A request small enough for the one-day, all-expirations form: request_size <= 1500.
bool is_small(const feed::ChainRequest& request);

class Client {
 public:
  // Waits before a retry; must wait the whole time even when interrupted by a signal. It
  // may end early only when the load is being stopped, whose transport then refuses the
  // retry at once.
  using Sleeper = std::function<void(std::chrono::seconds)>;

  // The terminal on this machine at the version's port; pauses by sleeping.
  Client(const feed::http::HttpTransport& transport, ApiVersion version);
  // A terminal at `base_url` ("http://127.0.0.1:<port>", no trailing slash), pausing
  // through `sleeper`. A wait for a free request slot ends once `stop` is raised (the
  // transport's own stop signal, which then refuses the request at once).
  Client(const feed::http::HttpTransport& transport, ApiVersion version, std::string base_url,
         Sleeper sleeper, feed::http::StopSignal stop = {});

  ApiVersion version() const { return endpoint_.version(); }
  const std::string& base_url() const { return endpoint_.base_url(); }

  // The most requests of this client at the terminal at once: 16 for version 3, 4 for
  // version 2.
  static std::size_t max_in_flight(ApiVersion version);

  // The snapshots of the request's window in time order. Fails with the "request" kind when
  // the request fails its checks (feed::ChainRequest::validate); otherwise with the first
  // failure of a request or a page (see fetch and the page readers), or of the quote tests:
  //   "a quote priced {bid}/{ask} is not a market, ..."  a price not finite or below zero
  //   "a strike of {} is not a contract"                  a strike not finite or not above 0
  //   "{} of {} quotes are bid above ask, ..."            over 5 % crossed (20 rows or more)
  //   "{} of {} quotes fall outside the {}-{} session ..."  over 10 % off the session
  // Quotes that come back as no data give no snapshots; the price request is made all the
  // same. Bars without an underlying price give no snapshot.
  std::expected<std::vector<engine::market::Snapshot>, ThetaError> snapshots(
      const feed::ChainRequest& request) const;

  // The request the cache stores for `request`: the request itself.
  feed::ChainRequest cache_pull(const feed::ChainRequest& request) const { return request; }

  // How many days of `pull` the pipeline fetches at once: 8 for a small request, else 1.
  std::size_t days_in_flight(const feed::ChainRequest& pull) const;

  // The quotes of the request, one request per expiration that expires from `start` to
  // `end` + `max_dte` (in 64-bit; a Saturday listing counts as its last trading day, the
  // Friday or Thursday before, and is asked for by its Saturday), in ascending order of
  // expiration; each expiration's rows in page order.
  // An exception thrown on a per-expiration thread (out of memory) is rethrown here, once
  // the wave's threads have ended, as it would be had the request run on this thread.
  std::expected<std::vector<feed::QuoteRow>, ThetaError> quotes_by_expiry(
      const feed::ChainRequest& request) const;

  // The bodies of every page of the answer for `url`, in order, or nothing when the terminal
  // has no data (status 472 on the first page). Failures:
  //   "unreachable"  a refused connection at once; another transport failure (or a body
  //                  that cannot be read) after the fourth attempt
  //   "api"          any status but 200 (and 472 on a first page), with the terminal's name
  //                  for it and the trimmed body cut to 400 characters as the message; 429,
  //                  474 and 571 only once the retries are used up
  //   "parse"        version 2: "next_page loops back to {}" for a page that links to itself,
  //                  "next_page leaves the loopback host: {}" for a link to another host,
  //                  "the Terminal paged past 10000 pages for {url}" at the 10,000th page
  // Version-3 answers are one page, whatever they hold.
  std::expected<std::optional<std::vector<std::string>>, ThetaError> fetch(
      const std::string& url) const;

 private:
  // The rows of one answer's pages, appended to `rows`.
  std::expected<void, ThetaError> append_quotes(const std::vector<std::string>& pages,
                                                std::vector<feed::QuoteRow>& rows) const;
  // The expiration days of the root, as the terminal lists them.
  std::expected<std::vector<engine::market::DayNumber>, ThetaError> expirations(
      const feed::ChainRequest& request) const;

  const feed::http::HttpTransport& transport_;
  Endpoint endpoint_;
  Sleeper sleeper_;
  RequestSlots slots_;  // shared by every fetch on every thread
};

}  // namespace thetadata
