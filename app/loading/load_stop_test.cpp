// A cancel while vendor requests are in flight, against slow fakes of both vendors on
// 127.0.0.1 and a real cache in a temporary folder: whether the vendor is slow to answer,
// trickles a body in, keeps the client pausing between retries or asks it to wait before
// the next (Databento's Retry-After), the load answers "cancelled" long before the fake
// would have finished, keeps the day it stored before and writes nothing of the day it cut
// off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "app/loading/databento_source.h"
#include "app/loading/load_through_cache.h"
#include "app/loading/theta_source.h"
#include "engine/market/calendar.h"
#include "platform/json/json.h"
#include "testing/fake_databento.h"
#include "testing/fake_terminal.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using namespace std::chrono_literals;
using engine::market::DayNumber;
using testing_support::ScriptedAnswer;

const DayNumber kJan3 = engine::market::days_from_civil(2024, 1, 3);
const DayNumber kMar7 = engine::market::days_from_civil(2024, 3, 7);

// How a vendor keeps the day it was asked for from arriving.
enum class Slow {
  Head,        // the answer's head is 30 s away
  Body,        // the body trickles in, in 30 pieces a second apart
  Retries,     // a status that is retried, every time: the client pauses between attempts
  RetryAfter,  // a rate limit whose Retry-After asks the client to wait 5 s
};

// Two days of one-minute bars, the second of which the vendor is slow with.
feed::ChainRequest window(DayNumber first, std::uint32_t max_dte) {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = first,
          .end = first + 1,
          .interval_minutes = 1,
          .max_dte = max_dte,
          .session_start_minute = 570,
          .session_end_minute = 960,
          .rate = 0.05,
          .dividend_yield = 0.01};
}

std::string wire(const AppError& error) { return platform::json::to_text(to_wire(error)); }

// Set once the vendor has the slow request in hand.
class Arrival {
 public:
  void note() {
    const std::lock_guard hold(mutex_);
    arrived_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, 30s, [&] { return arrived_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
};

class LoadStop : public ::testing::Test {
 protected:
  struct Stopped {
    std::expected<LoadedWindow, AppError> answer;
    std::chrono::steady_clock::duration after_cancel;
  };

  // Loads `request` through `source` on a thread of its own, cancels once `arrival` is
  // noted and times the answer from the cancel.
  Stopped cancel_during(const ChainSource& source, const feed::ChainRequest& request,
                        Arrival& arrival) {
    auto loading = std::async(std::launch::async, [&] {
      return load_through_cache(&source, request, store_, lock_, cancel_, {});
    });
    EXPECT_TRUE(arrival.wait()) << "the slow request never came";
    const auto cancelled = std::chrono::steady_clock::now();
    cancel_ = true;
    // Only a guard against a hang: the fakes hold their answers back for 30 s at most.
    EXPECT_EQ(loading.wait_for(60s), std::future_status::ready);
    auto answer = loading.get();
    return {std::move(answer), std::chrono::steady_clock::now() - cancelled};
  }

  bool stored(DayNumber day) const {
    return std::filesystem::exists(store_.day_path({"SPXW", 1}, day).value());
  }

  testing_support::TempDir dir_;
  const store::Store store_{dir_.path()};
  std::mutex lock_;
  std::atomic<bool> cancel_ = false;
};

struct Case {
  Slow slow;
  // Well below what the vendor would have taken: 30 s for a late head or a trickling
  // body, the pauses left for the retries.
  std::chrono::milliseconds bound;
};

// A request too large for the one-day form (391 bars x 4 expiry days), so the terminal is
// asked expiry by expiry and one day at a time: the first day is stored before the
// second's requests go out.
TEST_F(LoadStop, AThetaDataLoadStopsWithinItsSlowDay) {
  const Case cases[] = {{Slow::Head, 10s}, {Slow::Body, 10s}, {Slow::Retries, 3s}};  // 1+2+3 s
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.slow));
    Arrival arrival;  // outlives the fake, whose threads note it
    testing_support::FakeTerminal terminal;
    terminal.market.expirations = {kJan3, kJan3 + 1, kJan3 + 2};
    terminal.intercept([&](const testing_support::FakeRequest& request)
                           -> std::optional<ScriptedAnswer> {
      const auto day = request.query.find("start_date");
      if (request.path.find("quote") == std::string::npos || day == request.query.end() ||
          day->second != "20240104") {
        return std::nullopt;
      }
      ScriptedAnswer answer = terminal.answer(request);
      if (c.slow == Slow::Head) answer.delay = 30s;
      if (c.slow == Slow::Body) {
        answer.write_size = answer.body.size() / 30 + 1;
        answer.write_pause = 1s;
      }
      if (c.slow == Slow::Retries) answer = {.status = 571, .body = "SERVER_STARTING"};
      arrival.note();
      return answer;
    });
    std::filesystem::remove_all(dir_.path() / "chains");
    cancel_ = false;

    const ThetaSource source(thetadata::ApiVersion::V3, feed::http::StopSignal(cancel_),
                             terminal.base_url());
    ASSERT_EQ(source.days_in_flight(window(kJan3, 3)), 1u);
    const Stopped stopped = cancel_during(source, window(kJan3, 3), arrival);
    ASSERT_FALSE(stopped.answer);
    EXPECT_EQ(stopped.answer.error(), AppError(app_error::Cancelled{})) << wire(stopped.answer.error());
    EXPECT_LT(stopped.after_cancel, c.bound);
    EXPECT_TRUE(stored(kJan3));
    EXPECT_FALSE(stored(kJan3 + 1));
    for (const std::string& target : terminal.targets()) {  // the day's price never asked
      EXPECT_FALSE(target.find("price") != std::string::npos &&
                   target.find("start_date=20240104") != std::string::npos)
          << target;
    }
  }
}

// Databento goes one day at a time: March 7 has no contracts (an empty day, stored),
// March 8's definitions are slow.
TEST_F(LoadStop, ADatabentoLoadStopsWithinItsSlowDay) {
  const Case cases[] = {{Slow::Head, 10s},
                        {Slow::Body, 10s},
                        {Slow::Retries, 1500ms},      // of 3 s of pauses
                        {Slow::RetryAfter, 2500ms}};  // of a 5 s wait
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.slow));
    testing_support::fake_databento::FakeDatabento api("db-test-key");
    api.enqueue({});  // March 7: no definitions
    if (c.slow == Slow::Head) api.enqueue({.delay = 30s});
    if (c.slow == Slow::Body) {
      api.enqueue({.body = std::string(30, '{'), .write_size = 1, .write_pause = 1s});
    }
    if (c.slow == Slow::Retries) {
      for (int i = 0; i < 4; ++i) {
        api.enqueue(testing_support::fake_databento::refusal(503, "unavailable"));
      }
    }
    if (c.slow == Slow::RetryAfter) api.limit_for(5s);  // after March 7's scripted answer
    std::filesystem::remove_all(dir_.path() / "chains");
    cancel_ = false;

    const DatabentoSource source("db-test-key", {.base_url = api.base_url()},
                                 feed::http::StopSignal(cancel_));
    Arrival arrival;
    std::thread watch([&] {
      if (api.server().wait_for_requests(2, 30s)) arrival.note();
    });
    const Stopped stopped = cancel_during(source, window(kMar7, 0), arrival);
    watch.join();
    ASSERT_FALSE(stopped.answer);
    EXPECT_EQ(stopped.answer.error(), AppError(app_error::Cancelled{})) << wire(stopped.answer.error());
    EXPECT_LT(stopped.after_cancel, c.bound);
    EXPECT_TRUE(stored(kMar7));
    EXPECT_FALSE(stored(kMar7 + 1));
    EXPECT_EQ(api.server().requests().size(), 2u);  // nothing after the cut-off request
  }
}

}  // namespace
}  // namespace quandrel_lib
