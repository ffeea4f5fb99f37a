// The Databento client: a window of an option root's chain pulled from the historical API.
//
// For each day it asks for the contract definitions of the option root ("definition"),
// then for the 1-minute best bid and offer of those contracts during the session
// ("cbbo-1m"), both as zstd-compressed JSON lines streamed as they arrive, and turns them
// into snapshots whose underlying price is estimated from put-call parity of the options
// themselves (databento::WindowChain; a contract's quote stands from its record until its
// next one, within the day and the range the answer covered). The loading pipeline makes
// one client per load and asks it for one day at a time.
//
// Requests go to "<base URL>/v0/timeseries.get_range" as a form POST (databento::get_range)
// with HTTP Basic authentication, the API key as the user name. The protocol, all in
// stream():
//   - statuses 404, 416 and 422 whose JSON `detail` says "no data" or "no records" (in any
//     letter case) are an empty answer, not an error;
//   - statuses 429, 502, 503 and 504 are retried up to three times per call, pausing 0.5,
//     1.0 and 1.5 s through the client's sleeper; a 429 or 503 whose Retry-After asks for
//     longer (in seconds or as an HTTP-date: databento::retry_after) pauses that long, but
//     at most 60 s at once and 120 s in all in a call: a longer wait is not waited, and
//     the call fails with the status (the kind "api") at once;
//   - a refusal that names where the API's data ends inside the range is resent with the
//     range ending one second before that time, for the first three refusals with a
//     detail of more than 18 bytes in a call; the answer then covers a range cut short,
//     which the caller is told (see Stream::end). The time is the dataset's available end
//     where the refusal names one (refusal::available_end), else the first time its
//     detail names (YYYY-MM-DD HH:MM:SS, with a space or a "T"). An available end that
//     leaves nothing of the range (at or before one second after its start: a day not yet
//     published, or one to come) is an answer without data that covers none of the range,
//     cut short at its start;
//   - every other refusal is the error kind "api" with the status and the refusal's words
//     (databento::detail_of); a failure of the transport or of reading a body is the kind
//     "unreachable" and is not retried.
// The key travels only in the authorization header, and only to an https address or to a
// loopback host (databento::check_key_url); it never appears in an error.
//
// Thread safety: a client only reads its fields, so snapshots() and stream() may run on
// several threads at once (the transport and the sleeper must allow that, as
// feed::http::AgentTransport and the default sleeper do). Retry pauses block the calling
// thread; a sleeper that returns early (a load's stop, quandrel_lib::DatabentoSource) ends
// the pause, and the next attempt goes to the transport at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "databento/base_url.h"
#include "databento/error.h"
#include "engine/market/snapshot.h"
#include "feed/chain_request.h"
#include "feed/http/body_lines.h"
#include "feed/http/transport.h"

namespace databento {

// Blocks the calling thread for a retry pause (or less, when the caller stops the load).
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// The real pause: std::this_thread::sleep_for.
void sleep_for(std::chrono::milliseconds pause);

struct ClientOptions {
  std::string base_url = std::string(kDefaultBaseUrl);  // no trailing slash
  std::string dataset = std::string(kDataset);
  Sleeper sleeper = {};  // empty: sleep_for, unless the client's owner supplies its own
};

// A window's snapshots, and whether they may be cut short.
struct FetchedChain {
  std::vector<engine::market::Snapshot> snapshots;  // in time order
  // True when an answer covered a requested range only in part or not at all (a refusal
  // naming where the API's data ends, inside the range or before it): the window may lack
  // its last bars, or all of a day, even for a day long past, so it counts as complete
  // only once its last bar reaches the session's end, like a day still being traded.
  bool clamped = false;
};

class Client {
 public:
  // What stream() answers.
  struct Stream {
    // The answer's lines; nothing when the API has no data for the range.
    std::optional<feed::http::BodyLines> lines;
    // The end of the range the answer covers: the requested end, or earlier after a clamp
    // (the start itself when the answer covers none of the range).
    std::int64_t end = 0;
  };

  // Borrows `transport` for the client's life. `key` is the API key, sent as it is.
  Client(const feed::http::HttpTransport& transport, std::string key, ClientOptions options = {});

  // One "timeseries.get_range" request of `schema` for the request's option root over
  // [start, end) in seconds since 1970-01-01 UTC, with the retries and the clamp above.
  // REQUIRES: start < end.
  std::expected<Stream, DatabentoError> stream(const feed::ChainRequest& request,
                                               std::string_view schema, std::int64_t start,
                                               std::int64_t end) const;

  // The snapshots of every day of the request's window, in time order. The request is
  // checked first (feed::ChainRequest::validate; a failure is the error kind "request"
  // with its text). Each day d runs from Eastern midnight to the next (23 or 25 hours on
  // the days the clocks change); its definitions keep the root's contracts expiring from d
  // to d + max_dte; only with some kept are its quotes asked for, from the session's start
  // to one minute after its end, so that the record stamped at the session's end (the
  // market then, the bar of that minute) is the last one. Any error of a request or of
  // reading an answer ends the fetch at once with that error; nothing of the window is
  // returned.
  std::expected<FetchedChain, DatabentoError> snapshots(const feed::ChainRequest& request) const;

 private:
  const feed::http::HttpTransport& transport_;
  const std::string key_;
  const ClientOptions options_;
  const std::string url_;  // the get_range endpoint
};

}  // namespace databento
