#include "databento/client.h"

#include <algorithm>
#include <thread>

#include "databento/detail.h"
#include "databento/eastern.h"
#include "databento/get_range.h"
#include "databento/refusal.h"
#include "databento/retry_after.h"
#include "databento/window_chain.h"

namespace databento {
namespace {

constexpr int kMaxRetries = 3;
constexpr int kMaxClamps = 3;
constexpr std::chrono::milliseconds kRetryPauseStep{500};
// The longest the client waits where an answer's Retry-After asks it to: once, and in all
// for one call of stream().
constexpr std::chrono::milliseconds kLongestPause{60'000};
constexpr std::chrono::milliseconds kLongestPauses{120'000};
// A refusal's detail longer than this may name a time ("YYYY-MM-DD HH:MM:SS" is 19).
constexpr std::size_t kShortestClampDetail = 18;

constexpr std::int64_t kSecondsPerDay = 86400;
// Quote and definition lines take a few hundred bytes; a longer line than this is refused
// before more of it is buffered.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

bool may_say_no_data(std::uint16_t status) {
  return status == 404 || status == 416 || status == 422;
}

bool is_retried(std::uint16_t status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

// The pause before retry `n` (1 to 3) of an answer with `status`: 0.5 s x n, or as long as
// a rate limit's or an unavailable service's Retry-After asks when that is longer.
std::chrono::milliseconds retry_pause(std::uint16_t status,
                                      const std::optional<std::string>& retry_after, int n) {
  const std::chrono::milliseconds step = kRetryPauseStep * n;
  if ((status != 429 && status != 503) || !retry_after) return step;
  const auto asked = retry_after::wait(*retry_after, std::chrono::system_clock::now());
  return asked ? std::max(*asked, step) : step;
}

// A retry must pause, whatever the caller left in the options.
ClientOptions with_a_sleeper(ClientOptions options) {
  if (!options.sleeper) options.sleeper = sleep_for;
  return options;
}

DatabentoError unreachable(const feed::http::Unreachable& failure) {
  return UnreachableError{.url = failure.url, .cause = failure.message};
}

// The UTC instant of minute `minute` of Eastern day `day`.
std::int64_t eastern_instant(std::int64_t day, std::int64_t minute) {
  return eastern::utc_seconds_from_eastern(day * kSecondsPerDay + minute * 60);
}

// Streams one range into `add`, line by line (`add` may end the reading with an error);
// the end of the range the answer covers (earlier than `end` when cut short).
template <class Add>
std::expected<std::int64_t, DatabentoError> read_range(const Client& client,
                                                       const feed::ChainRequest& request,
                                                       std::string_view schema, std::int64_t start,
                                                       std::int64_t end, Add add) {
  auto answer = client.stream(request, schema, start, end);
  if (!answer) return std::unexpected(std::move(answer.error()));
  while (answer->lines) {
    auto line = answer->lines->next(kMaxLineBytes);
    if (!line) return std::unexpected(unreachable(line.error()));
    if (!*line) break;
    if ((*line)->size() > kMaxLineBytes) {
      return std::unexpected(ParseError{.message = "a line of the answer is longer than 1 MiB"});
    }
    if (auto added = add(**line); !added) return std::unexpected(std::move(added.error()));
  }
  return answer->end;
}

}  // namespace

void sleep_for(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

Client::Client(const feed::http::HttpTransport& transport, std::string key, ClientOptions options)
    : transport_(transport),
      key_(std::move(key)),
      options_(with_a_sleeper(std::move(options))),
      url_(options_.base_url + "/v0/timeseries.get_range") {}

std::expected<Client::Stream, DatabentoError> Client::stream(const feed::ChainRequest& request,
                                                             std::string_view schema,
                                                             std::int64_t start,
                                                             std::int64_t end) const {
  if (auto allowed = check_key_url(url_); !allowed) return std::unexpected(allowed.error());
  int retries = 0;
  int clamps = 0;
  std::chrono::milliseconds paused{0};
  while (true) {
    const get_range::Query query{.dataset = options_.dataset,
                                 .option_root = request.option_root,
                                 .schema = schema,
                                 .start = start,
                                 .end = end};
    auto response =
        transport_.send({.url = url_, .form = get_range::form(query), .basic_user = key_});
    if (!response) return std::unexpected(unreachable(response.error()));
    const std::uint16_t status = response->status;
    if (is_success(status)) {
      auto lines = std::move(*response).opened();
      if (!lines) return std::unexpected(unreachable(lines.error()));
      return Stream{.lines = std::move(*lines), .end = end};
    }

    std::optional<std::string> retry_after;
    if (const auto value = response->header("retry-after")) retry_after = std::string(*value);
    auto body = std::move(*response).text();
    if (!body) return std::unexpected(unreachable(body.error()));
    if (may_say_no_data(status) && refusal::says_no_data(*body)) {
      return Stream{.lines = std::nullopt, .end = end};
    }
    if (is_retried(status) && retries < kMaxRetries) {
      // A wait past the bounds is not waited: the call fails with the status at once.
      const std::chrono::milliseconds pause = retry_pause(status, retry_after, retries + 1);
      if (pause <= kLongestPause && paused + pause <= kLongestPauses) {
        ++retries;
        paused += pause;
        options_.sleeper(pause);
        continue;
      }
    }
    std::string detail = detail_of(*body);
    if (detail.size() > kShortestClampDetail && ++clamps <= kMaxClamps) {
      // The API refuses a range reaching past the data it holds, naming where that data
      // ends: as the dataset's available end, or as the first time its words name.
      const std::optional<std::int64_t> available = refusal::available_end(*body, detail);
      if (const auto named = available ? available : refusal::first_named_time(detail)) {
        const std::int64_t before = *named - 1;
        if (start < before && before < end) {
          end = before;
          continue;
        }
        // Nothing of the range is published yet (a day not yet out, or still to come):
        // the answer covers none of it, cut short at its start.
        if (available && before <= start) return Stream{.lines = std::nullopt, .end = start};
      }
    }
    return std::unexpected(ApiError{.status = status, .detail = std::move(detail)});
  }
}

std::expected<FetchedChain, DatabentoError> Client::snapshots(
    const feed::ChainRequest& request) const {
  if (auto valid = request.validate(); !valid) {
    return std::unexpected(RequestError{.message = std::move(valid.error())});
  }
  WindowChain chain(request);
  bool clamped = false;
  // Days in 64 bits: the last day of the 32-bit range has a next day too.
  for (std::int64_t day = request.start; day <= request.end; ++day) {
    chain.start_day(static_cast<engine::market::DayNumber>(day));

    const std::int64_t midnight = eastern_instant(day, 0);
    const std::int64_t next_midnight = eastern_instant(day + 1, 0);
    auto definitions =
        read_range(*this, request, "definition", midnight, next_midnight,
                   [&](std::string_view line) { return chain.add_definition(line); });
    if (!definitions) return std::unexpected(std::move(definitions.error()));
    clamped |= *definitions != next_midnight;
    if (!chain.has_contracts()) continue;

    const std::int64_t open = eastern_instant(day, request.session_start_minute);
    // The end is exclusive: the record stamped at the session's end is the last one.
    const std::int64_t close = eastern_instant(day, request.session_end_minute + 1);
    auto quotes = read_range(*this, request, "cbbo-1m", open, close,
                             [&](std::string_view line) { return chain.add_quote(line); });
    if (!quotes) return std::unexpected(std::move(quotes.error()));
    chain.end_quotes(*quotes);  // no quote is carried past what the answer covers
    clamped |= *quotes != close;
  }
  return FetchedChain{.snapshots = chain.snapshots(), .clamped = clamped};
}

}  // namespace databento
