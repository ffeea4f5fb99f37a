/*
 * Answers a fake ThetaData terminal's HTTP requests on a local server. serve records each target,
 * numbers repeat visits per path and tracks the peak of concurrent requests. answer_in_turn then
 * applies the optional running and queue limits, a delay, an intercept hook and a per-target
 * cache. answer reads the query parameters of the v2 or v3 form into a FakeRange and renders the
 * page. closed_port finds a loopback port on which nothing listens.
 */
#include "testing/fake_terminal.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>

namespace testing_support {
namespace {

using engine::market::DayNumber;
using engine::market::MinuteOfDay;

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '%' not followed by two hex digits is kept literally, and '+' is left as is rather than turned
// into a space.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits the path from the query and maps each decoded name to its decoded value. A name without
// '=' maps to "", and a repeated name keeps its last value.
FakeRequest parse_target(const std::string& target) {
  FakeRequest r;
  r.target = target;
  const std::size_t q = target.find('?');
  r.path = target.substr(0, q);
  if (q == std::string::npos) return r;
  std::string_view query = std::string_view(target).substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    r.query[percent_decoded(pair.substr(0, eq))] =
        eq == std::string_view::npos ? "" : percent_decoded(pair.substr(eq + 1));
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return r;
}

// The fake's own reading of the client's values, independent of the client's writers.
DayNumber day_of(const std::string& yyyymmdd) {
  // Converts the civil date to days since 1970-01-01 by shifting the year to start in March, so
  // leap days fall last. For example, "19700101" gives y 1969, era 4, yoe 369, doy 306 and doe
  // 135080, and 4 x 146097 + 135080 - 719468 = 0.
  const long v = std::stol(yyyymmdd);
  std::int64_t y = v / 10000, m = v / 100 % 100, d = v % 100;
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<DayNumber>(era * 146097 + doe - 719468);
}

MinuteOfDay minute_of_clock(const std::string& hh_mm) {  // "09:30:00.000"
  // Reads only the hours and minutes: "09:30:00.000" gives 9 x 60 + 30 = 570.
  return static_cast<MinuteOfDay>(std::stoi(hh_mm.substr(0, 2)) * 60 +
                                  std::stoi(hh_mm.substr(3, 2)));
}

MinuteOfDay minute_of_ms(const std::string& ms) {
  // Milliseconds since midnight, truncated to the minute: "34200000" gives 570.
  return static_cast<MinuteOfDay>(std::stol(ms) / 60000);
}

std::uint16_t interval_of(const std::string& text) {  // "1m", "30m", "1h"
  const int n = std::stoi(text);
  // stoi reads the leading digits, and a trailing 'h' counts them as hours: "1h" gives 60 and
  // "30m" gives 30.
  return static_cast<std::uint16_t>(text.back() == 'h' ? n * 60 : n);
}

ScriptedAnswer ok(std::string body) {
  return ScriptedAnswer{.status = 200, .body = std::move(body)};
}
ScriptedAnswer status(std::uint16_t code, std::string body) {
  return ScriptedAnswer{.status = code, .body = std::move(body)};
}

bool has(const FakeRequest& r, const char* name) { return r.query.count(name) > 0; }

}  // namespace

FakeTerminal::FakeTerminal() {
  server_.respond([this](const RecordedRequest& request) { return serve(request); });
}

std::string FakeTerminal::base_url() const {
  return "http://127.0.0.1:" + std::to_string(server_.port());
}

std::vector<std::string> FakeTerminal::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

ScriptedAnswer FakeTerminal::serve(const RecordedRequest& recorded) {
  FakeRequest request = parse_target(recorded.target);
  {
    std::lock_guard lock(mutex_);
    targets_.push_back(recorded.target);
    // Post-increment, so `seen` counts the earlier requests to the same path: the first gets 0.
    request.seen = seen_[request.path]++;
  }
  const std::size_t now = ++in_flight_;
  std::size_t max = max_in_flight_.load();
  // On failure compare_exchange_weak reloads `max`, so the loop stops once the stored peak is at
  // least `now`.
  while (now > max && !max_in_flight_.compare_exchange_weak(max, now)) {
  }
  ScriptedAnswer out = answer_in_turn(request);
  --in_flight_;
  return out;
}

void FakeTerminal::set_limits(std::size_t running, std::size_t queued) {
  const std::lock_guard lock(mutex_);
  running_limit_ = running;
  queue_limit_ = queued;
}

ScriptedAnswer FakeTerminal::answer_in_turn(const FakeRequest& request) {
  // A place among the requests running, given back however the answer ends.
  struct Turn {
    FakeTerminal* fake;
    // Runs on every exit after a slot was taken, including exceptions. It frees the slot under the
    // lock and wakes one waiter after releasing it.
    ~Turn() {
      if (!fake) return;
      {
        const std::lock_guard lock(fake->mutex_);
        --fake->running_;
      }
      fake->turn_.notify_one();
    }
  } turn{nullptr};
  {
    std::unique_lock lock(mutex_);
    if (running_limit_) {
      if (running_ >= *running_limit_) {
        // With a queue limit of 0, any request that finds every running slot busy is refused at
        // once.
        if (waiting_ >= queue_limit_) {
          ++refused_for_queue_;
          return status(429, "Too many requests: the request queue is full");
        }
        ++waiting_;
        turn_.wait(lock, [&] { return running_ < *running_limit_; });
        --waiting_;
      }
      ++running_;
      turn.fake = this;
    }
  }
  // The delay comes after the slot is taken, so delayed requests keep holding slots and the limits
  // can be exercised.
  if (const auto delay = delay_.load(); delay.count() > 0) std::this_thread::sleep_for(delay);
  std::optional<ScriptedAnswer> answered;
  if (intercept_) answered = intercept_(request);
  ScriptedAnswer out;
  try {
    if (answered) {
      out = std::move(*answered);
    } else if (cache_answers) {
      std::unique_lock lock(mutex_);
      auto cached = cache_.find(request.target);
      // The lock is dropped while rendering. Two identical requests may then both render, and
      // emplace keeps whichever came first.
      if (cached == cache_.end()) {
        lock.unlock();
        ScriptedAnswer rendered = answer(request);
        lock.lock();
        cached = cache_.emplace(request.target, std::move(rendered)).first;
      }
      out = cached->second;
    } else {
      out = answer(request);
    }
  } catch (const std::exception& e) {  // a parameter missing or not a number
    // at() on a missing parameter or stol/stoi on non-numeric text throws here, giving 473.
    // Because nothing is cached on a throw, a retry renders again.
    out = status(473, std::string("Invalid parameters: ") + e.what());
  }
  return out;
}

ScriptedAnswer FakeTerminal::answer(const FakeRequest& r) const {
  // Once set, every request, on any path, is refused with 478.
  if (session_taken) return status(478, "Invalid session ID: this account is in use elsewhere");
  const bool v3 = r.path.rfind("/v3/", 0) == 0;
  // The sorted, deduplicated copy serves binary_search and the v3 wildcard range. The expiration
  // pages themselves are given market.expirations as it stands.
  std::vector<DayNumber> listed = market.expirations;
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

  if (r.path == "/v3/option/list/expirations" || r.path == "/v2/list/expirations") {
    const std::string root = v3 ? r.query.at("symbol") : r.query.at("root");
    if (root != market.root) return status(472, "No data for the request");
    return ok(v3 ? v3_expirations_page(market.expirations)
                 : v2_expirations_page(market.expirations));
  }

  FakeRange range;
  range.weekends = market.weekends;
  // This parsing comes before the remaining path checks. Any other path must therefore carry the
  // interval and both times, or its missing parameter is answered 473 rather than 404.
  if (v3) {
    range.interval_minutes = interval_of(r.query.at("interval"));
    range.start_minute = minute_of_clock(r.query.at("start_time"));
    range.end_minute = minute_of_clock(r.query.at("end_time"));
  } else {
    // v2 gives the interval in milliseconds: "60000" gives 1 minute.
    range.interval_minutes = static_cast<std::uint16_t>(std::stol(r.query.at("ivl")) / 60000);
    range.start_minute = minute_of_ms(r.query.at("start_time"));
    range.end_minute = minute_of_ms(r.query.at("end_time"));
  }

  if (r.path == "/v3/option/history/quote" || r.path == "/v2/bulk_hist/option/quote") {
    const std::string root = v3 ? r.query.at("symbol") : r.query.at("root");
    std::vector<DayNumber> expirations;
    // The v3 wildcard serves a single day and every listed expiration from it through max_dte days
    // later, inclusive. For example, day 100 with max_dte 7 takes expirations 100 to 107.
    if (v3 && r.query.at("expiration") == "*") {
      range.first_day = range.last_day = day_of(r.query.at("date"));
      const std::int64_t horizon =
          std::int64_t{range.first_day} + std::stoll(r.query.at("max_dte"));
      for (DayNumber e : listed) {
        if (e >= range.first_day && e <= horizon) expirations.push_back(e);
      }
    } else {
      range.first_day = day_of(r.query.at("start_date"));
      range.last_day = day_of(r.query.at("end_date"));
      const DayNumber e = day_of(v3 ? r.query.at("expiration") : r.query.at("exp"));
      if (std::binary_search(listed.begin(), listed.end(), e)) expirations.push_back(e);
    }
    // A wrong root still parses every parameter, then empties the chain so that the request is
    // answered 472.
    if (root != market.root) expirations.clear();
    const auto quotes = fake_quotes(market, expirations, range);
    if (quotes.empty()) return status(472, "No data for the request");
    if (v3) return ok(v3_chain_page(quotes, v3_form));
    if (v2_page_contracts == 0) return ok(v2_bulk_page(quotes, ""));
    // Page k (from 0) holds contracts k x n .. (k + 1) x n - 1.
    const std::size_t per_contract = fake_bars(range).size();
    const std::size_t per_page = v2_page_contracts * per_contract;
    const std::size_t page = has(r, "page") ? std::stoul(r.query.at("page")) : 0;
    // Both ends are clamped, so a page past the last gives an empty page and no next link.
    const std::size_t begin = std::min(page * per_page, quotes.size());
    const std::size_t end = std::min(begin + per_page, quotes.size());
    std::string next;
    if (end < quotes.size()) {
      // Any earlier page parameter is cut from the target before the next page number is appended.
      std::string target = r.target.substr(0, r.target.find("&page="));
      next = base_url() + target + "&page=" + std::to_string(page + 1);
    }
    return ok(v2_bulk_page(std::span(quotes).subspan(begin, end - begin), next));
  }

  const bool index = r.path == "/v3/index/history/price" || r.path == "/v2/hist/index/price";
  const bool stock = r.path == "/v3/stock/history/ohlc" || r.path == "/v2/hist/stock/ohlc";
  if (index || stock) {
    range.first_day = day_of(r.query.at("start_date"));
    range.last_day = day_of(r.query.at("end_date"));
    // A range with no bars is answered 472 rather than with an empty page.
    if (fake_bars(range).empty()) return status(472, "No data for the request");
    return ok(v3 ? v3_price_page(range, index) : v2_price_page(range, index));
  }
  return status(404, "No such endpoint");
}

std::uint16_t closed_port() {
  // Binds port 0 on loopback so the system picks a free port, reads it back, then closes the
  // socket. Nothing listens on the returned port unless another process takes it in the meantime.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace testing_support
