// A fake ThetaData Terminal on 127.0.0.1 for tests and benchmarks of the ThetaData client.
//
// It speaks API versions 2 and 3 on one ephemeral port (the paths tell them apart) and
// answers, from a FakeMarket (testing/fake_terminal_pages.h), the requests the client
// makes: expiration lists, the version-3 one-day quotes of all expirations within max_dte
// (counted, as the terminal counts, to the day it lists: a pre-2015 monthly listed on a
// Saturday is a day further than its last trading day), the quotes of one expiration over
// a window (version-2 bulk answers paged by contracts with `next_page` links when asked
// to), and index or stock prices. A request whose answer would hold no quote, or no
// price, gets the terminal's no-data status 472 (so does every request for Good Friday
// alone, when the market is shut, and for a weekend when FakeMarket::weekends is off); an
// unknown path 404.
//
// Tests change answers through intercept(): it sees every request first and may answer in
// the fake's place (an error status, a body of its own). The fake also counts what it
// serves: every request target in arrival order, and the most requests it held at the same
// time, running or queued (with set_delay() making requests overlap long enough to be seen).
//
// Like the terminal, it can run only so many requests at once (set_limits): the others wait
// in its queue, and a request that finds the queue full is answered 429 at once, as the
// terminal answers requests beyond its queue.
//
// Configure it (market, form, paging, interceptor) before the client runs; the delay may
// change while it serves (a test slows a load part-way); the accessors that report are
// thread-safe. The constructor throws std::runtime_error when it
// cannot listen.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/fake_terminal_pages.h"
#include "testing/http_server.h"

namespace testing_support {

struct FakeRequest {
  std::string path;                          // "/v3/option/history/quote"
  std::map<std::string, std::string> query;  // names to values, percent-decoded
  std::string target;                        // as on the request line
  std::size_t seen = 0;                      // earlier requests for the same path
};

class FakeTerminal {
 public:
  FakeTerminal();

  // "http://127.0.0.1:<port>": the base URL to point a client at.
  std::string base_url() const;

  FakeMarket market;
  ChainForm v3_form = ChainForm::Grouped;
  // Contracts per version-2 bulk page; 0 answers every bulk request in one page.
  std::size_t v2_page_contracts = 0;
  // Another session of the same account is running: the terminal answers every request
  // with its status 478 (INVALID_SESSION_ID), which waiting does not clear.
  bool session_taken = false;
  // Keep every answer the fake renders and give it again for the same target, so that
  // rendering costs nothing after the first time (for benchmarks; the market must not
  // change afterwards).
  bool cache_answers = false;

  void set_delay(std::chrono::milliseconds delay) { delay_.store(delay); }
  // Runs at most `running` requests at once (> 0), the delay and the answer each, and holds
  // at most `queued` more waiting their turn; set before the client runs.
  void set_limits(std::size_t running, std::size_t queued);
  void intercept(std::function<std::optional<ScriptedAnswer>(const FakeRequest&)> f) {
    intercept_ = std::move(f);
  }

  std::vector<std::string> targets() const;
  std::size_t max_in_flight() const { return max_in_flight_.load(); }
  // Requests answered 429 because the queue was full.
  std::size_t refused_for_queue() const { return refused_for_queue_.load(); }

  // The answer the fake gives to `request` by itself (without interceptor or delay).
  ScriptedAnswer answer(const FakeRequest& request) const;

 private:
  ScriptedAnswer serve(const RecordedRequest& request);
  ScriptedAnswer answer_in_turn(const FakeRequest& request);

  std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds{0}};
  std::function<std::optional<ScriptedAnswer>(const FakeRequest&)> intercept_;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::map<std::string, std::size_t> seen_;
  std::map<std::string, ScriptedAnswer> cache_;
  std::atomic<std::size_t> in_flight_{0};
  std::atomic<std::size_t> max_in_flight_{0};
  std::atomic<std::size_t> refused_for_queue_{0};
  // The limits of set_limits, and the requests running under them (under mutex_).
  std::optional<std::size_t> running_limit_;
  std::size_t queue_limit_ = 0;
  std::size_t running_ = 0;
  std::size_t waiting_ = 0;
  std::condition_variable turn_;
  // Last: its threads, which may still be answering a request that a stopped client
  // abandoned, are joined before the state they use goes.
  HttpServer server_;
};

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
std::uint16_t closed_port();

}  // namespace testing_support
