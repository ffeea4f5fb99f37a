#include "app/loading/load_through_cache.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "app/loading/chain_memory.h"
#include "databento/eastern.h"
#include "platform/os/memory.h"

namespace quandrel_lib {

namespace {

using engine::market::DayNumber;
using engine::market::Snapshot;
using DayOutcome = std::expected<FetchedDay, AppError>;

AppError internal() { return internal_failure(std::current_exception()); }

// A day plus a count of days, wrapping in 32 bits like the cache's own horizon test.
DayNumber add_days(DayNumber day, std::uint32_t days) {
  return static_cast<DayNumber>(static_cast<std::uint32_t>(day) + days);
}

feed::ChainRequest one_day(const feed::ChainRequest& pull, DayNumber day) {
  feed::ChainRequest request = pull;
  request.start = day;
  request.end = day;
  return request;
}

DayOutcome fetch_day(const ChainSource& source, const feed::ChainRequest& request) {
  try {
    return source.snapshots(request);
  } catch (...) {
    return std::unexpected(internal());
  }
}

// Fetches every day of a batch on its own thread and joins them all, whatever happens;
// the outcomes come back in day order. A thread that cannot be started (or whose request
// cannot be copied) ends the batch with "internal" once the started ones have been joined.
std::expected<std::vector<DayOutcome>, AppError> fetch_batch(const ChainSource& source,
                                                             const feed::ChainRequest& pull,
                                                             std::span<const DayNumber> days) {
  std::vector<std::optional<DayOutcome>> outcomes(days.size());
  std::vector<std::thread> threads;
  threads.reserve(days.size());
  std::optional<AppError> start_failure;
  for (std::size_t i = 0; i < days.size(); ++i) {
    try {
      threads.emplace_back([&source, &outcomes, request = one_day(pull, days[i]), i] {
        outcomes[i] = fetch_day(source, request);
      });
    } catch (...) {
      // The started threads must be joined before anything unwinds past them.
      start_failure = internal();
      break;
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (start_failure) return std::unexpected(std::move(*start_failure));
  std::vector<DayOutcome> result;
  result.reserve(days.size());
  for (std::optional<DayOutcome>& outcome : outcomes) result.push_back(std::move(*outcome));
  return result;
}

// The days of a list of missing ranges, handed out a batch at a time, so that a window
// of any length costs only the batches pulled.
class MissingDays {
 public:
  explicit MissingDays(std::span<const store::DayRange> ranges) : ranges_(ranges) {
    if (!ranges_.empty()) next_ = ranges_.front().first;
  }

  // The next `count` days (fewer at the end; none once every day was handed out).
  std::vector<DayNumber> take(std::size_t count) {
    std::vector<DayNumber> days;
    while (days.size() < count && range_ < ranges_.size()) {
      days.push_back(static_cast<DayNumber>(next_));
      if (next_ < ranges_[range_].last) {
        ++next_;
      } else if (++range_ < ranges_.size()) {
        next_ = ranges_[range_].first;
      }
    }
    return days;
  }

 private:
  std::span<const store::DayRange> ranges_;
  std::size_t range_ = 0;
  std::int64_t next_ = 0;
};

// The day before the US Eastern day of `now_utc_seconds` (0 if earlier).
DayNumber eastern_yesterday(std::int64_t now_utc_seconds) {
  const std::int64_t now = std::max<std::int64_t>(now_utc_seconds, 0);
  return databento::eastern::eastern_from_utc_seconds(now).date - 1;
}

std::expected<void, AppError> ensure_dir(const store::SeriesKey& key, const store::Store& store) {
  auto dir = key.dir(store.root());
  if (!dir) return std::unexpected(std::move(dir.error()));
  std::error_code failure;
  std::filesystem::create_directories(*dir, failure);
  if (failure) return std::unexpected(store::StoreError::io(*dir, failure.value()));
  return {};
}

class Load {
 public:
  Load(const ChainSource* source, const feed::ChainRequest& request, const store::Store& store,
       std::atomic<bool>& cancel, const ProgressCallback& progress, const LoadSystem& system,
       std::uint64_t number)
      : source_(source),
        request_(request),
        store_(store),
        cancel_(cancel),
        progress_(progress),
        system_(system),
        number_(number) {}

  std::expected<LoadedWindow, AppError> run() {
    if (auto valid = request_.validate(); !valid) {
      return std::unexpected(app_error::Request{std::move(valid.error())});
    }
    const store::Need need{request_.max_dte, request_.session_start_minute,
                           request_.session_end_minute};
    const store::SeriesKey own{request_.option_root, request_.interval_minutes};
    auto own_missing = missing(own, need);
    if (!own_missing) return std::unexpected(std::move(own_missing.error()));
    if (own_missing->empty()) return finish(own, {});
    std::optional<std::vector<store::DayRange>> minute_missing;
    if (request_.interval_minutes != 1) {
      const store::SeriesKey minute{request_.option_root, 1};
      auto scanned = missing(minute, need);
      if (!scanned) return std::unexpected(std::move(scanned.error()));
      if (scanned->empty()) return finish(minute, {});
      minute_missing = std::move(*scanned);
    }
    if (source_ == nullptr) return std::unexpected(app_error::NoSource{});

    const feed::ChainRequest pull = source_->cache_pull(request_);
    const store::SeriesKey pull_key{request_.option_root, pull.interval_minutes};
    // The pull series is usually one of the two scanned above, with the same need, and
    // nothing else writes the cache while the load lock is held: scan only a third one.
    std::vector<store::DayRange> pull_missing;
    if (pull_key == own) {
      pull_missing = std::move(*own_missing);
    } else if (pull_key.interval_minutes == 1 && minute_missing) {
      pull_missing = std::move(*minute_missing);
    } else {
      auto scanned = missing(pull_key, need);
      if (!scanned) return std::unexpected(std::move(scanned.error()));
      pull_missing = std::move(*scanned);
    }
    auto pulled = pull_days(pull, pull_key, pull_missing);
    if (!pulled) return std::unexpected(std::move(pulled.error()));
    return finish(pull_key, *pulled);
  }

 private:
  std::expected<std::vector<store::DayRange>, AppError> missing(const store::SeriesKey& key,
                                                                const store::Need& need) const {
    auto ranges = store_.missing_ranges(key, need, request_.start, request_.end);
    if (!ranges) return std::unexpected(std::move(ranges.error()));
    return std::move(*ranges);
  }

  // What a load pulled: the days handled, of the days it set out to pull.
  struct Pulled {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
  };

  // Pulls and stores the missing days; answers how many were handled.
  //
  // A cancel stops the load within its batch: the source's transport abandons the
  // transfers under way and refuses new ones, so the days of the batch it caught fail
  // (no partial day is ever delivered). Every day of the batch that did arrive whole is
  // still stored, and the load ends with "cancelled" rather than with the failures the
  // cancel caused.
  std::expected<Pulled, AppError> pull_days(const feed::ChainRequest& pull,
                                            const store::SeriesKey& key,
                                            const std::vector<store::DayRange>& ranges) {
    std::uint64_t total = 0;
    for (const store::DayRange& range : ranges) {
      total += static_cast<std::uint64_t>(std::int64_t{range.last} - range.first + 1);
    }
    if (auto allowed = source_->can_pull(total); !allowed) {
      return std::unexpected(std::move(allowed.error()));
    }
    const std::size_t batch_size = std::max<std::size_t>(source_->days_in_flight(pull), 1);
    MissingDays missing(ranges);
    std::uint64_t done = 0;
    while (true) {
      const std::vector<DayNumber> batch = missing.take(batch_size);
      if (batch.empty()) break;
      send({done, total, batch.front()});
      if (cancelled()) return std::unexpected(app_error::Cancelled{});
      // Which days are over is fixed as the fetches begin: a day fetched before its
      // session ended is incomplete, however late it is stored.
      std::vector<DayNumber> cutoffs;
      for (std::size_t i = 0; i < batch.size(); ++i) cutoffs.push_back(eastern_yesterday(now()));
      auto outcomes = fetch_batch(*source_, pull, batch);
      if (!outcomes) return std::unexpected(std::move(outcomes.error()));
      bool lost_to_cancel = false;
      for (std::size_t i = 0; i < batch.size(); ++i) {
        DayOutcome& outcome = (*outcomes)[i];
        if (!outcome) {
          if (!cancelled()) return std::unexpected(std::move(outcome.error()));
          lost_to_cancel = true;
          continue;
        }
        if (auto stored = store_day(pull, key, batch[i], cutoffs[i], *outcome); !stored) {
          return std::unexpected(std::move(stored.error()));
        }
        ++done;
        send({done, total, batch[i]});
      }
      if (lost_to_cancel) return std::unexpected(app_error::Cancelled{});
    }
    return Pulled{done, total};
  }

  bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  std::expected<void, AppError> store_day(const feed::ChainRequest& pull,
                                          const store::SeriesKey& key, DayNumber day,
                                          DayNumber cutoff, const FetchedDay& fetched) const {
    // A day cut short is kept only when complete, as if it were today.
    if (fetched.clamped) cutoff = std::min(cutoff, static_cast<DayNumber>(std::int64_t{day} - 1));
    if (auto dir = ensure_dir(key, store_); !dir) return dir;
    const store::Coverage coverage{add_days(day, pull.max_dte), pull.session_start_minute,
                                   pull.session_end_minute};
    auto written = store_.write_range(key, request_.underlying.symbol(), day, day, coverage, cutoff,
                                      fetched.snapshots);
    if (!written) return std::unexpected(std::move(written.error()));
    return {};
  }

  // Reads the window back from `key`, thinned when the request's interval is coarser,
  // once it is known to fit in memory. Only the days with a file are read: a day without
  // one holds nothing.
  std::expected<LoadedWindow, AppError> finish(const store::SeriesKey& key, Pulled pulled) {
    auto paths = store_.day_files(key, request_.start, request_.end);
    if (!paths) return std::unexpected(std::move(paths.error()));
    const store::ReadNeed need{
        .need = {request_.max_dte, request_.session_start_minute, request_.session_end_minute},
        .rate = request_.rate,
        .dividend_yield = request_.dividend_yield,
        .interval_minutes = request_.interval_minutes,
        .thin = request_.interval_minutes > key.interval_minutes,
    };
    auto size = store_.read_size(*paths, need);
    if (!size) return std::unexpected(std::move(size.error()));
    const std::uint64_t needed = chain_bytes(size->quotes, size->bars);
    auto released = make_room(needed);
    if (!released) return std::unexpected(std::move(released.error()));
    send({.days_done = pulled.done,
          .days_total = pulled.total,
          .date = request_.start,
          .reading = size->files,
          .released_chain = *released});

    auto snapshots = read_back(*paths, need, needed);
    if (!snapshots) return std::unexpected(std::move(snapshots.error()));
    if (snapshots->empty()) {  // every snapshot read holds a quote
      return std::unexpected(
          app_error::NoQuotes{request_.option_root, request_.start, request_.end});
    }
    LoadSource source;
    if (source_ != nullptr && pulled.done > 0) source.pulled_from = source_->vendor();
    source.days_pulled = pulled.done;
    source.days_cached = request_.window_days() - pulled.done;
    return LoadedWindow{std::move(*snapshots), std::move(source)};
  }

  std::uint64_t available_memory() const {
    return system_.available_memory ? system_.available_memory() : platform::os::available_memory();
  }

  // Makes room for a window of `needed` bytes: answers whether the loaded chain had to go,
  // or "memory" when the window does not fit even without it.
  std::expected<bool, AppError> make_room(std::uint64_t needed) const {
    const std::uint64_t available = available_memory();
    if (needed <= available) return false;
    const std::uint64_t held = system_.held.bytes ? system_.held.bytes() : 0;
    const std::uint64_t without_chain =
        available + std::min(held, std::numeric_limits<std::uint64_t>::max() - available);
    if (needed > without_chain || held == 0 || !system_.held.release) {
      return std::unexpected(app_error::Memory{without_chain, needed});
    }
    // Its memory goes back to the system as it is freed, unless a run still holds it.
    system_.held.release(number_);
    return true;
  }

  // The window's days read in parallel and joined in day order; a cancel stops the read
  // before its next day.
  std::expected<std::vector<Snapshot>, AppError> read_back(std::span<const store::DayPath> paths,
                                                           const store::ReadNeed& need,
                                                           std::uint64_t needed) const {
    try {
      auto days = store_.read_range_at(paths, need, &cancel_);
      if (cancelled()) return std::unexpected(app_error::Cancelled{});
      // Memory running short inside a day's read is the window's size against what is free,
      // as a std::bad_alloc here is; every other store error stands as it is.
      if (!days && std::holds_alternative<store::MemoryError>(days.error())) {
        return std::unexpected(app_error::Memory{available_memory(), needed});
      }
      if (!days) return std::unexpected(std::move(days.error()));
      std::size_t count = 0;
      for (const auto& day : *days) count += day.size();
      std::vector<Snapshot> joined;
      joined.reserve(count);
      for (auto& day : *days) std::move(day.begin(), day.end(), std::back_inserter(joined));
      return joined;
    } catch (const std::bad_alloc&) {
      return std::unexpected(app_error::Memory{available_memory(), needed});
    }
  }

  std::int64_t now() const {
    return system_.now_utc_seconds ? system_.now_utc_seconds() : system_utc_seconds();
  }

  // A message the page cannot take is lost; the load goes on.
  void send(const LoadProgress& message) const {
    if (!progress_) return;
    try {
      progress_(message);
    } catch (...) {
    }
  }

  const ChainSource* source_;
  const feed::ChainRequest& request_;
  const store::Store& store_;
  std::atomic<bool>& cancel_;
  const ProgressCallback& progress_;
  const LoadSystem& system_;
  const std::uint64_t number_;
};

}  // namespace

std::int64_t system_utc_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::expected<LoadedWindow, AppError> load_through_cache(
    const ChainSource* source, const feed::ChainRequest& request, const store::Store& store,
    std::mutex& load_lock, std::atomic<bool>& cancel, const ProgressCallback& progress,
    const LoadSystem& system) {
  try {
    const std::lock_guard hold(load_lock);
    // Taken under the lock, so loads of one lock are numbered in the order they hold it.
    static std::atomic<std::uint64_t> loads = 0;
    const std::uint64_t number = ++loads;
    cancel.store(false, std::memory_order_relaxed);
    auto loaded = Load(source, request, store, cancel, progress, system, number).run();
    if (loaded) loaded->load = number;
    return loaded;
  } catch (...) {
    return std::unexpected(internal());
  }
}

}  // namespace quandrel_lib
