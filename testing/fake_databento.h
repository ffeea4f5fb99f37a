// A fake Databento historical API on 127.0.0.1, for tests of the Databento client and of
// what is built on it.
//
// It answers "/v0/timeseries.get_range" as the vendor does: it checks the request
// strictly (a POST with the form content type, HTTP Basic authentication carrying the
// key as user name with an empty password, and a form body of exactly the nine pairs the
// API takes, in their order, each value percent-encoded byte for byte), then answers
// with the lines held for the asked schema whose time lies in [start, end), in the order
// they were added, compressed with zstd (in frames of a chosen size). A range holding no
// line is answered with an empty body. A request that fails a check is answered 401 (a
// wrong or missing key) or 400 and its fault kept in problems(); a well-formed one is
// kept in queries().
//
// It also answers the key check, a GET of "/v0/metadata.list_datasets" with the same
// authentication, with the JSON array of the datasets set by set_datasets (["OPRA.PILLAR"]
// at first); such a request is kept in dataset_lists().
//
// Scripted answers (enqueue) go before the data, in order, to well-formed requests: the
// refusals, rate limits and broken bodies of a test. set_available_until() makes the fake
// refuse, as the API does for data it does not hold yet, with status 422 and an object
// `detail` whose payload names that time as `available_end`: a range that starts at or
// after it as "data_start_after_available_end" (its message naming the query's start
// first, then the available end), one that ends after it as
// "data_end_after_available_end" (its message naming the available end first).
//
// limit_for() makes the fake refuse, as the API refuses a client over its rate limit, with
// 429 (or 503) and a Retry-After header for a while. Its time is the real time plus what
// pass_time() adds, so a test whose client pauses without really waiting can let the time
// pass all the same.
//
// Every member function is thread-safe; requests are answered on the server's threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/http_server.h"

namespace testing_support::fake_databento {

// A refusal in the API's older form: the status and a JSON body {"detail": detail}.
ScriptedAnswer refusal(std::uint16_t status, std::string_view detail);

// A refusal in the API's current form, its `detail` an object: {"detail": {"case":
// case_name, "message": message, "status_code": status, "docs": <a page of the vendor's>,
// "payload": payload}}, `payload` written as given (a JSON object).
ScriptedAnswer object_refusal(std::uint16_t status, std::string_view case_name,
                              std::string_view message, std::string_view payload = "{}");

// The instant of a UTC date-time "YYYY-MM-DDTHH:MM:SSZ", in seconds since 1970-01-01.
std::int64_t utc_seconds(const std::string& text);

class FakeDatabento {
 public:
  // One well-formed request.
  struct Query {
    std::string dataset;
    std::string symbols;  // "SPXW.OPT"
    std::string schema;
    std::string start_text;  // as sent: "2024-03-08T05:00:00Z"
    std::string end_text;
    std::int64_t start = 0;  // seconds since 1970-01-01 UTC
    std::int64_t end = 0;
  };

  explicit FakeDatabento(std::string key);

  // "http://127.0.0.1:<port>", the client's base address.
  std::string base_url() const { return server_.url(""); }

  // A line of the answers of `schema`, timed at `utc_seconds` (for the range test only;
  // the line says what it says).
  void add(std::string_view schema, std::int64_t utc_seconds, std::string line);

  // Bodies are compressed in zstd frames of at most `bytes` bytes of text each.
  void set_frame_bytes(std::size_t bytes);

  // Ranges ending after `utc_seconds` are refused with 422 naming that time as the
  // dataset's available end.
  void set_available_until(std::int64_t utc_seconds);

  void enqueue(ScriptedAnswer answer);

  // From the next well-formed request on, every one is refused with `status` (429 or 503)
  // and a Retry-After header of the whole seconds left (rounded up) until `wait` has passed
  // since the first refusal; the fake answers as before from then on. Scripted answers go
  // first.
  void limit_for(std::chrono::seconds wait, std::uint16_t status = 429);

  // Moves the fake's clock on by `time`, beside the real one.
  void pass_time(std::chrono::milliseconds time);

  // The datasets the key check lists, in order.
  void set_datasets(std::vector<std::string> datasets);

  std::vector<Query> queries() const;
  // How many well-formed, authorized dataset lists were asked for.
  std::size_t dataset_lists() const;
  std::vector<std::string> problems() const;

  // The raw requests, as the server recorded them.
  const HttpServer& server() const { return server_; }

 private:
  struct Held {
    std::string schema;
    std::int64_t utc_seconds;
    std::string line;
  };

  // A limit_for() in force: how long, with what status, and until when once it began.
  struct Limit {
    std::chrono::seconds wait;
    std::uint16_t status;
    std::optional<std::chrono::steady_clock::time_point> until;
  };

  ScriptedAnswer answer(const RecordedRequest& request);
  std::optional<std::string> check(const RecordedRequest& request, Query& query) const;
  // The refusal of a limit in force, or nothing once it has run out. Under mutex_.
  std::optional<ScriptedAnswer> limited();

  const std::string key_;
  mutable std::mutex mutex_;
  std::vector<Held> held_;
  std::size_t frame_bytes_ = std::string::npos;
  std::optional<std::int64_t> available_until_;
  std::optional<Limit> limit_;
  std::chrono::milliseconds passed_{0};  // pass_time's, added to the real clock
  std::vector<std::string> datasets_{"OPRA.PILLAR"};
  std::size_t dataset_lists_ = 0;
  std::vector<ScriptedAnswer> scripted_;  // next first
  std::size_t next_scripted_ = 0;
  std::vector<Query> queries_;
  std::vector<std::string> problems_;
  HttpServer server_;  // last: its threads stop before the state they use goes
};

}  // namespace testing_support::fake_databento
