/*
 * Fetches option quotes and underlying prices from the terminal and assembles them into snapshots.
 * snapshots() validates the request and then takes quotes one day at a time (version 3, small
 * requests) or through quotes_by_expiry(). quotes_by_expiry() lists the expirations, keeps those
 * in the horizon and fetches them in threaded waves. Both paths parse with append_quotes(), which
 * maps listed expiry days to the days they expire. After check_quotes() the underlying prices are
 * fetched and parsed per version, and every request goes through fetch(), whose slots_ all threads
 * share.
 */
#include "thetadata/client.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "feed/assemble.h"
#include "thetadata/expiration.h"
#include "thetadata/quote_checks.h"
#include "thetadata/v2/pages.h"
#include "thetadata/v3/chain.h"
#include "thetadata/v3/lists.h"

namespace thetadata {
namespace {

using engine::market::DayNumber;

// The limit on request_size() for the one-day, all-expirations form.
constexpr std::uint64_t kSmallRequest = 1500;
// At most this many requests of one quotes_by_expiry call are in flight.
constexpr std::size_t kWave = 4;

void sleep_for(std::chrono::seconds pause) { std::this_thread::sleep_for(pause); }

// Only an API error with status 403 or 471 counts; transport and parse failures do not.
bool is_permission(const ThetaError& e) {
  const auto* api = e.as<ApiError>();
  return api && (api->status == 403 || api->status == 471);
}

// Moves the whole vector when the target is empty, and copies only when appending.
template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
  if (to.empty()) {
    to = std::move(from);
  } else {
    to.insert(to.end(), from.begin(), from.end());
  }
}

}  // namespace

// Example: session 570 to 960 at 30-minute bars gives 390 / 30 + 1 = 14 bars, times 61 for max_dte
// 60, so 854, which is small; at 1-minute bars it is 391 × 61 = 23,851.
std::uint64_t request_size(const feed::ChainRequest& r) {
  const auto span = static_cast<std::uint16_t>(r.session_end_minute - r.session_start_minute);
  // An interval of 0 counts as 1, so the division below never divides by zero.
  const std::uint16_t interval = std::max<std::uint16_t>(r.interval_minutes, 1);
  const std::uint64_t bars = std::uint64_t{span} / interval + 1;
  return bars * (std::uint64_t{r.max_dte} + 1);
}

bool is_small(const feed::ChainRequest& r) { return request_size(r) <= kSmallRequest; }

Client::Client(const feed::http::HttpTransport& transport, ApiVersion version)
    : Client(transport, version, default_base_url(version), sleep_for) {}

Client::Client(const feed::http::HttpTransport& transport, ApiVersion version, std::string base_url,
               Sleeper sleeper, feed::http::StopSignal stop)
    : transport_(transport),
      endpoint_(version, std::move(base_url)),
      sleeper_(std::move(sleeper)),
      slots_(max_in_flight(version), stop) {}

std::size_t Client::max_in_flight(ApiVersion version) {
  // Version 3: the terminal's default queue of 16, which no tier overflows, since the
  // requests it runs at once (1 to 8) leave the queue before it fills. Version 2: its
  // default HTTP_CONCURRENCY.
  return version == ApiVersion::V3 ? 16 : 4;
}

std::size_t Client::days_in_flight(const feed::ChainRequest& pull) const {
  return is_small(pull) ? 8 : 1;
}

std::expected<void, ThetaError> Client::append_quotes(const std::vector<std::string>& pages,
                                                      std::vector<feed::QuoteRow>& rows) const {
  // Only rows this call appends are remapped; rows already present keep their expiry.
  const std::size_t before = rows.size();
  for (const std::string& page : pages) {
    auto read =
        version() == ApiVersion::V3 ? v3::parse_chain(page, rows) : v2::parse_quotes(page, rows);
    // A failing page returns at once; rows from earlier pages stay appended.
    if (!read) return read;
  }
  for (std::size_t i = before; i < rows.size(); ++i)
    rows[i].expiry = expiry_of_listed(rows[i].expiry);
  return {};
}

std::expected<std::vector<engine::market::Snapshot>, ThetaError> Client::snapshots(
    const feed::ChainRequest& request) const {
  if (auto valid = request.validate(); !valid) {
    return std::unexpected(ThetaError::request(std::move(valid.error())));
  }
  std::vector<feed::QuoteRow> rows;
  bool by_expiry = version() == ApiVersion::V2 || !is_small(request);
  if (!by_expiry) {
    // Counted in 64 bits, so the loop ends even when `end` is the largest day.
    for (std::int64_t day = request.start; day <= request.end; ++day) {
      auto pages = fetch(endpoint_.one_day_quotes(request, static_cast<DayNumber>(day)));
      if (!pages && is_permission(pages.error())) {
        by_expiry = true;
        break;
      }
      if (!pages) return std::unexpected(std::move(pages.error()));
      // A day with no data adds nothing.
      if (!*pages) continue;
      if (auto read = append_quotes(**pages, rows); !read) return std::unexpected(read.error());
    }
  }
  if (by_expiry) {
    auto all = quotes_by_expiry(request);
    if (!all) return std::unexpected(std::move(all.error()));
    rows = std::move(*all);
  }
  // The quote tests run on all rows before the price request is made.
  if (auto checked = check_quotes(rows, request); !checked) {
    return std::unexpected(checked.error());
  }

  std::vector<feed::assemble::UnderlyingPrice> prices;
  auto pages = fetch(endpoint_.underlying_prices(request));
  if (!pages) return std::unexpected(std::move(pages.error()));
  const bool index = request.underlying.is_index();
  // Version 2 reads by column set and version 3 by page kind, both chosen by the underlying type.
  const auto columns = index ? v2::kIndexColumns : v2::kStockColumns;
  const auto kind = index ? v3::PricePage::Index : v3::PricePage::StockBars;
  // An answer of no data reads as no pages, so no prices and no snapshots.
  for (const std::string& page : std::move(*pages).value_or(std::vector<std::string>{})) {
    auto read = version() == ApiVersion::V3 ? v3::parse_prices(page, kind)
                                            : v2::parse_prices(page, columns);
    if (!read) return std::unexpected(std::move(read.error()));
    append(prices, std::move(*read));
  }
  return feed::assemble::assemble(prices, rows, request.rate, request.dividend_yield);
}

std::expected<std::vector<DayNumber>, ThetaError> Client::expirations(
    const feed::ChainRequest& request) const {
  // Pages are read in order and their days concatenated.
  auto pages = fetch(endpoint_.expirations(request.option_root));
  if (!pages) return std::unexpected(std::move(pages.error()));
  std::vector<DayNumber> days;
  for (const std::string& page : std::move(*pages).value_or(std::vector<std::string>{})) {
    auto read =
        version() == ApiVersion::V3 ? v3::parse_expirations(page) : v2::parse_expirations(page);
    if (!read) return std::unexpected(std::move(read.error()));
    append(days, std::move(*read));
  }
  return days;
}

std::expected<std::vector<feed::QuoteRow>, ThetaError> Client::quotes_by_expiry(
    const feed::ChainRequest& request) const {
  auto listed = expirations(request);
  if (!listed) return std::unexpected(std::move(listed.error()));
  // 64-bit: a large max_dte must not wrap the horizon below the window.
  const std::int64_t horizon = std::int64_t{request.end} + request.max_dte;
  // Chosen by the day each expires on, asked for by the day the terminal lists.
  std::vector<DayNumber> days;
  // Chosen by the mapped expiry but stored as the listed day, because requests name the listed
  // day.
  for (DayNumber e : *listed) {
    const DayNumber expiry = expiry_of_listed(e);
    if (expiry >= request.start && expiry <= horizon) days.push_back(e);
  }
  // Sorting and removing duplicates gives ascending expirations and one request each.
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());

  std::vector<std::string> urls;
  for (DayNumber e : days) urls.push_back(endpoint_.expiry_quotes(request, e));

  using Answer = std::expected<std::optional<std::vector<std::string>>, ThetaError>;
  std::vector<feed::QuoteRow> rows;
  // Example: 10 URLs run as waves of 4, 4 and 2.
  for (std::size_t first = 0; first < urls.size(); first += kWave) {
    const std::size_t count = std::min(kWave, urls.size() - first);
    std::vector<std::optional<Answer>> answers(count);
    // What a thread's body throws (out of memory on a huge answer) is rethrown here, on
    // the calling thread, as if the fetch had run on it.
    std::vector<std::exception_ptr> thrown(count);
    {
      // jthreads join when this block ends, so every slot of answers or thrown is set before it is
      // read.
      std::vector<std::jthread> wave;
      for (std::size_t i = 0; i < count; ++i) {
        // Each thread writes only its own index, so the shared vectors need no lock.
        wave.emplace_back([&, i] {
          try {
            answers[i] = fetch(urls[first + i]);
          } catch (...) {
            thrown[i] = std::current_exception();
          }
        });
      }
    }  // the wave ends when every thread has
    // A thrown exception wins over any failure value of the same wave.
    for (const std::exception_ptr& e : thrown) {
      if (e) std::rethrow_exception(e);
    }
    // Read in URL order, so rows follow expiration order and the first failure by position is
    // returned, even though the whole wave was fetched; later waves never start.
    for (auto& answer : answers) {
      if (!*answer) return std::unexpected(std::move(answer->error()));
      if (!**answer) continue;
      if (auto read = append_quotes(***answer, rows); !read) return std::unexpected(read.error());
    }
  }
  return rows;
}

}  // namespace thetadata
