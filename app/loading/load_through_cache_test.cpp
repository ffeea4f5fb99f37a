#include "app/loading/load_through_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/loading/chain_memory.h"
#include "app/loading/keyless_databento.h"
#include "databento/error.h"
#include "platform/json/json.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using engine::market::DayNumber;
using engine::market::Snapshot;

constexpr DayNumber kToday = 20000;  // the clock below reads 17:00 UTC of this day
constexpr std::int64_t kNow = std::int64_t{kToday} * 86400 + 17 * 3600;
constexpr DayNumber kFirst = 19900;  // well before yesterday

// A bar per minute from `first` to `last` inclusive, one quote each.
std::vector<Snapshot> bars(DayNumber day, std::uint16_t first, std::uint16_t last) {
  std::vector<Snapshot> day_bars;
  for (std::uint16_t minute = first; minute <= last; ++minute) {
    Snapshot bar;
    bar.time = {day, minute};
    bar.spot = 5000;
    bar.quotes.push_back({.strike = 5000, .bid = 1.5, .ask = 1.75, .expiry = day});
    day_bars.push_back(std::move(bar));
  }
  return day_bars;
}

feed::ChainRequest window(DayNumber start, DayNumber end, std::uint16_t interval = 1) {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = start,
          .end = end,
          .interval_minutes = interval,
          .max_dte = 0,
          .session_start_minute = 950,
          .session_end_minute = 960,
          .rate = 0.04,
          .dividend_yield = 0.01};
}

// A source whose answers the test scripts; it records every call.
class ScriptedSource final : public ChainSource {
 public:
  using Script = std::function<std::expected<FetchedDay, AppError>(DayNumber)>;

  explicit ScriptedSource(std::size_t in_flight = 8, Script script = {})
      : in_flight_(in_flight), script_(std::move(script)) {}

  Vendor vendor() const override {
    ++vendor_calls;
    return vendor::ThetaData{thetadata::ApiVersion::V2};
  }
  std::expected<FetchedDay, AppError> snapshots(const feed::ChainRequest& day) const override {
    EXPECT_EQ(day.start, day.end);
    {
      const std::lock_guard hold(mutex_);
      fetched_.insert(day.start);
    }
    if (script_) return script_(day.start);
    return FetchedDay{bars(day.start, 950, 960)};
  }
  feed::ChainRequest cache_pull(const feed::ChainRequest& request) const override {
    ++cache_pull_calls;
    return whole_surface ? full_surface(request) : request;
  }
  std::expected<void, AppError> can_pull(std::uint64_t days) const override {
    can_pull_days.push_back(days);
    return {};
  }
  std::size_t days_in_flight(const feed::ChainRequest&) const override { return in_flight_; }

  std::set<DayNumber> fetched() const {
    const std::lock_guard hold(mutex_);
    return fetched_;
  }
  std::size_t calls() const {
    return fetched().size() + cache_pull_calls + can_pull_days.size() + vendor_calls;
  }

  bool whole_surface = false;  // pulls as the Databento sources do
  mutable std::atomic<int> cache_pull_calls = 0;
  mutable std::vector<std::uint64_t> can_pull_days;
  mutable std::atomic<int> vendor_calls = 0;

 private:
  std::size_t in_flight_;
  Script script_;
  mutable std::mutex mutex_;
  mutable std::set<DayNumber> fetched_;
};

class LoadThroughCache : public ::testing::Test {
 protected:
  std::expected<LoadedWindow, AppError> load(const ChainSource* source,
                                             const feed::ChainRequest& request) {
    return load_through_cache(
        source, request, store_, lock_, cancel_,
        [this](const LoadProgress& message) {
          messages_.push_back(message);
          if (on_message_) on_message_(message);
        },
        system_);
  }

  // The message sent before the read-back of `request`, which reads `files` day files.
  static LoadProgress reading(const feed::ChainRequest& request, std::uint64_t files,
                              std::uint64_t done = 0, std::uint64_t total = 0) {
    return {.days_done = done, .days_total = total, .date = request.start, .reading = files};
  }

  // The days of the 1-minute series still missing for `request`'s need.
  std::vector<store::DayRange> missing(const feed::ChainRequest& request) const {
    return store_
        .missing_ranges({request.option_root, 1},
                        {request.max_dte, request.session_start_minute, request.session_end_minute},
                        request.start, request.end)
        .value();
  }

  testing_support::TempDir dir_;
  store::Store store_{dir_.path()};
  std::mutex lock_;
  std::atomic<bool> cancel_ = false;
  std::vector<LoadProgress> messages_;
  std::function<void(const LoadProgress&)> on_message_;
  // The clock, plenty of memory, and a loaded chain of `held_` bytes that `released_` says
  // which load let go of.
  std::atomic<std::int64_t> now_ = kNow;
  std::uint64_t free_ = std::uint64_t{1} << 40;
  std::uint64_t held_ = 0;
  std::optional<std::uint64_t> released_;
  LoadSystem system_{.now_utc_seconds = [this] { return now_.load(); },
                     .available_memory = [this] { return free_; },
                     .held = {.bytes = [this] { return held_; },
                              .release = [this](std::uint64_t load) { released_ = load; }}};
};

TEST_F(LoadThroughCache, CachedWindowMakesNoSourceCallAndSendsOnlyTheReadBacksMessage) {
  ScriptedSource first;
  ASSERT_TRUE(load(&first, window(kFirst, kFirst + 2)));
  messages_.clear();

  ScriptedSource second;
  for (const ChainSource* source :
       {static_cast<const ChainSource*>(&second), static_cast<const ChainSource*>(nullptr)}) {
    auto loaded = load(source, window(kFirst, kFirst + 2));
    ASSERT_TRUE(loaded) << platform::json::to_text(to_wire(loaded.error()));
    EXPECT_EQ(loaded->source, (LoadSource{.pulled_from = {}, .days_cached = 3, .days_pulled = 0}));
    EXPECT_EQ(loaded->snapshots.size(), 3u * 11);
    EXPECT_EQ(loaded->snapshots.front().rate, 0.04);
  }
  EXPECT_EQ(second.calls(), 0u);
  const LoadProgress read = reading(window(kFirst, kFirst + 2), 3);
  EXPECT_EQ(messages_, (std::vector<LoadProgress>{read, read}));
  EXPECT_EQ(platform::json::to_text(read),
            R"({"days_done":0,"days_total":0,"date":19900,"reading":3,"released_chain":false})");
}

TEST_F(LoadThroughCache, CoarserRequestIsServedThinnedFromTheOneMinuteSeries) {
  ScriptedSource source;
  ASSERT_TRUE(load(&source, window(kFirst, kFirst)));

  auto loaded = load(nullptr, window(kFirst, kFirst, 5));
  ASSERT_TRUE(loaded);
  std::vector<std::uint16_t> minutes;
  for (const Snapshot& bar : loaded->snapshots) minutes.push_back(bar.time.minute_et);
  EXPECT_EQ(minutes, (std::vector<std::uint16_t>{950, 955, 960}));
  EXPECT_FALSE(loaded->source.pulled_from);
}

TEST_F(LoadThroughCache, AnyMissingDayWithoutSourceIsNoSource) {
  ScriptedSource source;
  ASSERT_TRUE(load(&source, window(kFirst, kFirst + 1)));
  EXPECT_EQ(load(nullptr, window(kFirst, kFirst + 2)).error(), AppError(app_error::NoSource{}));
}

TEST_F(LoadThroughCache, TwentyDaysEightInFlightSendTwentyThreeMessagesInOrder) {
  ScriptedSource source(8);
  auto loaded = load(&source, window(kFirst, kFirst + 19));
  ASSERT_TRUE(loaded);

  std::vector<LoadProgress> expected;
  for (std::uint64_t done = 0; done < 20; ++done) {
    if (done % 8 == 0) expected.push_back({done, 20, kFirst + static_cast<DayNumber>(done)});
    expected.push_back({done + 1, 20, kFirst + static_cast<DayNumber>(done)});
  }
  expected.push_back(reading(window(kFirst, kFirst + 19), 20, 20, 20));
  EXPECT_EQ(messages_, expected);
  EXPECT_EQ(
      platform::json::to_text(messages_.front()),
      R"({"days_done":0,"days_total":20,"date":19900,"reading":null,"released_chain":false})");
  EXPECT_EQ(source.can_pull_days, std::vector<std::uint64_t>{20});
  EXPECT_EQ(source.vendor_calls, 1);
  EXPECT_EQ(
      platform::json::to_text(loaded->source),
      R"({"pulled_from":{"vendor":"theta","version":"v2"},"days_cached":0,"days_pulled":20})");
  EXPECT_EQ(loaded->snapshots.size(), 20u * 11);
}

TEST_F(LoadThroughCache, CancelDuringSecondBatchKeepsItAndStopsBeforeTheThird) {
  ScriptedSource source(8, [this](DayNumber day) -> std::expected<FetchedDay, AppError> {
    if (day == kFirst + 9) cancel_ = true;
    return FetchedDay{bars(day, 950, 960)};
  });
  EXPECT_EQ(load(&source, window(kFirst, kFirst + 19)).error(), AppError(app_error::Cancelled{}));
  ASSERT_EQ(messages_.size(), 1u + 8 + 1 + 8 + 1);
  EXPECT_EQ(messages_.back(), (LoadProgress{16, 20, kFirst + 16}));
  EXPECT_EQ(source.vendor_calls, 0);

  ScriptedSource next;
  auto loaded = load(&next, window(kFirst, kFirst + 19));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(next.fetched(),
            (std::set<DayNumber>{kFirst + 16, kFirst + 17, kFirst + 18, kFirst + 19}));
  EXPECT_EQ(loaded->source.days_pulled, 4u);
  EXPECT_EQ(loaded->source.days_cached, 16u);
}

TEST_F(LoadThroughCache, FailureOnThirdDayOfBatchKeepsTheFirstTwoOnly) {
  const AppError refused = databento::DatabentoError(databento::ApiError{422, "bad symbol"});
  ScriptedSource source(8, [&](DayNumber day) -> std::expected<FetchedDay, AppError> {
    if (day == kFirst + 2) return std::unexpected(refused);
    return FetchedDay{bars(day, 950, 960)};
  });
  EXPECT_EQ(load(&source, window(kFirst, kFirst + 7)).error(), refused);
  EXPECT_EQ(missing(window(kFirst, kFirst + 7)),
            (std::vector<store::DayRange>{{kFirst + 2, kFirst + 7}}));
}

// A cancel that cuts a day of a batch off (its source's transfers were abandoned): the
// batch's days that arrived whole are kept, the cut one is not, no further batch starts,
// and the load answers "cancelled" rather than the cut day's failure. The next load pulls
// what is left, two ranges, in one batch.
TEST_F(LoadThroughCache, ACancelCuttingADayOffKeepsTheBatchsWholeDaysAndAnswersCancelled) {
  const AppError cut_off = databento::DatabentoError(
      databento::UnreachableError{.url = "http://127.0.0.1/", .cause = "the request was stopped"});
  ScriptedSource source(8, [&](DayNumber day) -> std::expected<FetchedDay, AppError> {
    if (day != kFirst + 2) return FetchedDay{bars(day, 950, 960)};
    cancel_ = true;
    return std::unexpected(cut_off);
  });
  EXPECT_EQ(load(&source, window(kFirst, kFirst + 11)).error(), AppError(app_error::Cancelled{}));
  EXPECT_EQ(source.fetched().size(), 8u);
  EXPECT_EQ(messages_.size(), 1u + 7);
  EXPECT_EQ(messages_.back(), (LoadProgress{7, 12, kFirst + 7}));
  EXPECT_EQ(missing(window(kFirst, kFirst + 11)),
            (std::vector<store::DayRange>{{kFirst + 2, kFirst + 2}, {kFirst + 8, kFirst + 11}}));

  ScriptedSource next;
  messages_.clear();
  auto loaded = load(&next, window(kFirst, kFirst + 11));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(next.fetched(),
            (std::set<DayNumber>{kFirst + 2, kFirst + 8, kFirst + 9, kFirst + 10, kFirst + 11}));
  EXPECT_EQ(messages_.front(), (LoadProgress{0, 5, kFirst + 2}));
  ASSERT_GE(messages_.size(), 2u);
  EXPECT_EQ(messages_[messages_.size() - 2], (LoadProgress{5, 5, kFirst + 11}));
  EXPECT_EQ(messages_.back(), reading(window(kFirst, kFirst + 11), 12, 5, 5));
  EXPECT_EQ(loaded->source.days_cached, 7u);
}

// A cancel that cuts nothing off lets its batch finish and every day be stored; the
// read-back then sees it, and the next load pulls nothing.
TEST_F(LoadThroughCache, ACancelDuringTheLastBatchEndsTheLoadAtTheReadBack) {
  ScriptedSource source(8, [this](DayNumber day) -> std::expected<FetchedDay, AppError> {
    if (day == kFirst + 3) cancel_ = true;
    return FetchedDay{bars(day, 950, 960)};
  });
  EXPECT_EQ(load(&source, window(kFirst, kFirst + 7)).error(), AppError(app_error::Cancelled{}));
  EXPECT_EQ(messages_.back(), reading(window(kFirst, kFirst + 7), 8, 8, 8));
  EXPECT_TRUE(missing(window(kFirst, kFirst + 7)).empty());
}

// The read-back reads the flag before each day: a cancel as it begins answers
// "cancelled", and no day is read, so a day whose rows are damaged stays as it is (a read
// would discard it).
TEST_F(LoadThroughCache, ACancelDuringTheReadBackAnswersCancelledAndChangesNoDay) {
  ScriptedSource source;
  const feed::ChainRequest month = window(kFirst, kFirst + 29);
  ASSERT_TRUE(load(&source, month));
  const std::filesystem::path damaged = store_.day_path({"SPXW", 1}, kFirst + 17).value();
  testing_support::damage_day_rows(damaged);
  const std::string before = testing_support::read_file_text(damaged);
  messages_.clear();
  on_message_ = [this](const LoadProgress& message) {
    if (message.reading) cancel_ = true;
  };
  EXPECT_EQ(load(nullptr, month).error(), AppError(app_error::Cancelled{}));
  EXPECT_EQ(messages_, std::vector<LoadProgress>{reading(month, 30)});
  EXPECT_EQ(testing_support::read_file_text(damaged), before);
  EXPECT_TRUE(missing(month).empty());
}

TEST_F(LoadThroughCache, EmptyPastDayIsKeptButUnfinishedAndClampedDaysAreNot) {
  // Day by day: what the vendor delivers, and whether the cache keeps it.
  struct Case {
    DayNumber day;
    std::vector<Snapshot> snapshots;
    bool clamped;
    bool kept;
  };
  const std::vector<Case> cases = {
      {kFirst, {}, false, true},                              // a Saturday: nothing, still kept
      {kFirst + 1, bars(kFirst + 1, 950, 955), true, false},  // cut short by a refusal
      {kFirst + 2, bars(kFirst + 2, 950, 960), true, true},   // cut, but reached the end
      {kToday - 1, bars(kToday - 1, 950, 955), false, true},  // yesterday: always kept
      {kToday, bars(kToday, 950, 955), false, false},         // today, unfinished
  };
  std::map<DayNumber, const Case*> by_day;
  for (const Case& c : cases) by_day[c.day] = &c;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    ScriptedSource source(8, [&](DayNumber day) -> std::expected<FetchedDay, AppError> {
      return FetchedDay{by_day.at(day)->snapshots, by_day.at(day)->clamped};
    });
    messages_.clear();
    auto loaded = load(&source, window(c.day, c.day));
    // A window without a quote is no chain: the day is kept all the same.
    const AppError nothing = app_error::NoQuotes{"SPXW", c.day, c.day};
    if (c.snapshots.empty() || !c.kept) {
      EXPECT_EQ(loaded.error(), nothing);
    } else {
      ASSERT_TRUE(loaded);
      EXPECT_EQ(loaded->source.days_pulled, 1u);
    }
    EXPECT_EQ(messages_,
              (std::vector<LoadProgress>{
                  {0, 1, c.day},
                  {1, 1, c.day},
                  reading(window(c.day, c.day), c.kept && !c.snapshots.empty() ? 1u : 0u, 1, 1)}));

    ScriptedSource again;
    (void)load(&again, window(c.day, c.day));
    EXPECT_EQ(again.fetched().size(), c.kept ? 0u : 1u);
  }
}

// A day is complete by the clock of its fetch's start: one fetched at noon Eastern,
// whose bars end at 15:55, is not kept though it is stored after Eastern midnight.
TEST_F(LoadThroughCache, ADayFetchedBeforeItsSessionEndedIsNotKeptWhenStoredAfterMidnight) {
  const std::int64_t noon = std::int64_t{kToday} * 86400 + 16 * 3600;               // 12:00 EDT
  const std::int64_t after_midnight = std::int64_t{kToday + 1} * 86400 + 5 * 3600;  // 01:00 EDT
  now_ = noon;
  ScriptedSource source(8, [&](DayNumber day) -> std::expected<FetchedDay, AppError> {
    now_ = after_midnight;  // a suspend, or a clock step, while the day is fetched
    return FetchedDay{bars(day, 950, 955)};
  });
  auto loaded = load(&source, window(kToday, kToday));
  EXPECT_EQ(loaded.error(), AppError(app_error::NoQuotes{"SPXW", kToday, kToday}));
  EXPECT_EQ(missing(window(kToday, kToday)), (std::vector<store::DayRange>{{kToday, kToday}}));

  // Fetched once the day is over, the same bars are the day as it was: kept.
  ScriptedSource later(8, [&](DayNumber day) -> std::expected<FetchedDay, AppError> {
    return FetchedDay{bars(day, 950, 955)};
  });
  ASSERT_TRUE(load(&later, window(kToday, kToday)));
  EXPECT_TRUE(missing(window(kToday, kToday)).empty());
}

// A window whose days all came back without a quote answers "no_quotes", pulled or from
// the cache: the empty days stay cached and are not asked for again.
TEST_F(LoadThroughCache, AWindowWithoutAnyQuoteIsNoQuotesAndItsEmptyDaysStayCached) {
  ScriptedSource empty(
      8, [](DayNumber) -> std::expected<FetchedDay, AppError> { return FetchedDay{}; });
  const AppError nothing = app_error::NoQuotes{"SPXW", kFirst, kFirst + 1};
  EXPECT_EQ(load(&empty, window(kFirst, kFirst + 1)).error(), nothing);
  EXPECT_TRUE(missing(window(kFirst, kFirst + 1)).empty());
  EXPECT_EQ(load(nullptr, window(kFirst, kFirst + 1)).error(), nothing);
  EXPECT_EQ(empty.fetched().size(), 2u);
}

// A window is sized from its footers before it is read. Above the memory free, and above
// it with the loaded chain's too, it is refused at once: no day read (a day whose rows are
// damaged stays as it is, where a read would discard it), no message, nothing let go.
TEST_F(LoadThroughCache, AWindowAboveTheFreeMemoryIsRefusedBeforeAnyDayIsRead) {
  ScriptedSource source;
  const feed::ChainRequest week = window(kFirst, kFirst + 6);
  ASSERT_TRUE(load(&source, week));
  const std::uint64_t needed = chain_bytes(7 * 11, 7 * 11);  // 7 days of 11 bars of 1 quote
  const std::filesystem::path damaged = store_.day_path({"SPXW", 1}, kFirst + 3).value();
  testing_support::damage_day_rows(damaged);
  const std::string before = testing_support::read_file_text(damaged);
  const struct {
    std::uint64_t free, held;
  } cases[] = {{needed - 1, 0}, {needed / 2, needed / 4}, {0, needed - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free);
    free_ = c.free;
    held_ = c.held;
    messages_.clear();
    EXPECT_EQ(load(nullptr, week).error(), AppError(app_error::Memory{c.free + c.held, needed}));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(released_, std::nullopt);
    EXPECT_EQ(testing_support::read_file_text(damaged), before);
  }
  free_ = needed;  // just enough: the day is read, and found damaged
  EXPECT_TRUE(std::holds_alternative<store::StoreError>(load(nullptr, week).error()));
  EXPECT_FALSE(std::filesystem::exists(damaged));
}

// A window that fits only without the loaded chain has it let go before the read-back,
// and says so in the read-back's message; one that fits beside it keeps it.
TEST_F(LoadThroughCache, AWindowThatFitsOnlyWithoutTheLoadedChainHasItReleasedFirst) {
  ScriptedSource source;
  const feed::ChainRequest week = window(kFirst, kFirst + 6);
  ASSERT_TRUE(load(&source, week));
  const std::uint64_t needed = chain_bytes(7 * 11, 7 * 11);
  held_ = 1;
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits);
    free_ = fits ? needed : needed - 1;
    messages_.clear();
    released_.reset();
    auto loaded = load(nullptr, week);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->snapshots.size(), 7u * 11);
    LoadProgress read = reading(week, 7);
    read.released_chain = !fits;
    EXPECT_EQ(messages_, std::vector<LoadProgress>{read});
    EXPECT_EQ(released_, fits ? std::nullopt : std::optional(loaded->load));
  }
}

// Days pulled for the whole surface, as the Databento sources pull them, hold every
// expiry; read for 0 DTE they keep one quote a bar of fifty. The window is sized by what
// the read keeps: it loads with just that much memory free, and is refused with less.
TEST_F(LoadThroughCache, AFewDTEOfTheWholeSurfaceNeedTheMemoryOfTheQuotesTheyKeep) {
  ScriptedSource source(8, [](DayNumber day) -> std::expected<FetchedDay, AppError> {
    std::vector<Snapshot> surface = bars(day, 950, 960);
    for (Snapshot& bar : surface) {
      for (DayNumber month = 1; month < 50; ++month) {
        bar.quotes.push_back({.strike = 5000, .bid = 1.5, .ask = 1.75, .expiry = day + 30 * month});
      }
    }
    return FetchedDay{std::move(surface)};
  });
  source.whole_surface = true;
  const feed::ChainRequest week = window(kFirst, kFirst + 6);
  ASSERT_TRUE(load(&source, week));
  const std::uint64_t kept = chain_bytes(7 * 11, 7 * 11);
  free_ = kept;
  auto loaded = load(nullptr, week);
  ASSERT_TRUE(loaded) << platform::json::to_text(to_wire(loaded.error()));
  EXPECT_EQ(loaded->snapshots.size(), 7u * 11);
  for (const Snapshot& bar : loaded->snapshots) EXPECT_EQ(bar.quotes.size(), 1u);
  free_ = kept - 1;
  EXPECT_EQ(load(nullptr, week).error(), AppError(app_error::Memory{kept - 1, kept}));
}

TEST_F(LoadThroughCache, KeylessSourceServesACachedWindowAndCountsTheMissingDays) {
  const KeylessDatabento keyless;
  auto refusal = [](const char* count) {
    return AppError(databento::DatabentoError(
        databento::RequestError{std::string("no Databento API key is saved on this machine, and ") +
                                count + " of this window are not in the cache"}));
  };
  EXPECT_EQ(load(&keyless, window(kFirst, kFirst + 2)).error(), refusal("3 days"));

  ScriptedSource source;
  feed::ChainRequest wide = full_surface(window(kFirst, kFirst + 1));
  ASSERT_TRUE(load(&source, wide));
  EXPECT_EQ(load(&keyless, window(kFirst, kFirst + 2, 5)).error(), refusal("1 day"));
  auto loaded = load(&keyless, window(kFirst, kFirst + 1, 5));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->source, (LoadSource{.pulled_from = {}, .days_cached = 2, .days_pulled = 0}));
}

TEST_F(LoadThroughCache, FailedRequestCheckComesBeforeTheCache) {
  feed::ChainRequest request = window(kFirst + 1, kFirst);
  request.option_root = "not a root";  // the cache would refuse this key
  ScriptedSource source;
  EXPECT_EQ(load(&source, request).error(),
            AppError(app_error::Request{"end date precedes start date"}));
  EXPECT_EQ(source.calls(), 0u);
}

TEST_F(LoadThroughCache, SecondLoadWaitsForTheFirst) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> fetching;
  ScriptedSource slow(1, [&](DayNumber day) -> std::expected<FetchedDay, AppError> {
    fetching.set_value();
    released.wait();
    return FetchedDay{bars(day, 950, 960)};
  });
  ScriptedSource second;
  auto first_load = std::async(std::launch::async, [&] {
    return load_through_cache(&slow, window(kFirst, kFirst), store_, lock_, cancel_, {}, system_);
  });
  fetching.get_future().wait();
  auto second_load = std::async(std::launch::async, [&] {
    return load_through_cache(&second, window(kFirst, kFirst + 1), store_, lock_, cancel_, {},
                              system_);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(second.cache_pull_calls, 0);
  release.set_value();
  ASSERT_TRUE(first_load.get());
  ASSERT_TRUE(second_load.get());
  EXPECT_EQ(second.fetched(), std::set<DayNumber>{kFirst + 1});
}

TEST_F(LoadThroughCache, ThrowingSourceEndsInternalAndFreesTheLock) {
  ScriptedSource throwing(8, [](DayNumber day) -> std::expected<FetchedDay, AppError> {
    if (day == kFirst + 1) throw std::runtime_error("vendor reader broke");
    return FetchedDay{bars(day, 950, 960)};
  });
  EXPECT_EQ(load(&throwing, window(kFirst, kFirst + 3)).error(),
            AppError(app_error::Internal{"vendor reader broke"}));
  EXPECT_EQ(throwing.fetched().size(), 4u);  // every thread ran and was joined

  ScriptedSource next;
  auto loaded = load(&next, window(kFirst, kFirst + 3));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(next.fetched().size(), 3u);  // the first day was stored before the failure
}

TEST(ProgressOn, WritesCompactJsonOnTheChannel) {
  struct Collecting final : platform::ipc::Channel {
    void send(std::string json) override { texts.push_back(std::move(json)); }
    std::vector<std::string> texts;
  } channel;
  progress_on(channel)({3, 20, 19782});
  progress_on(channel)({20, 20, 19782, 352, true});
  EXPECT_EQ(
      channel.texts,
      (std::vector<std::string>{
          R"({"days_done":3,"days_total":20,"date":19782,"reading":null,"released_chain":false})",
          R"({"days_done":20,"days_total":20,"date":19782,"reading":352,"released_chain":true})"}));
}

}  // namespace
}  // namespace quandrel_lib
