// The process-wide data-parallel pool.
//
// One pool of worker threads, sized to the processor count, serves every parallel job of
// the process: the combinations of a parameter sweep and the cache's per-day presence
// checks, reads and writes. It is oneTBB's shared arena, so a thread that waits for a job
// from inside the pool helps run that job's items, and nested jobs cannot deadlock.
//
// A job maps every item to a result in parallel and answers the results in input order,
// or the first failure recorded. The failure slot is claimed with an atomic
// compare-exchange, so exactly one failure wins and is never lost; once it is claimed,
// items not yet started are skipped, and the job returns no partial results.
//
// An item that throws records its exception as the job's failure; the job then rethrows
// it in the calling thread once every running item has finished. Nothing an item does
// terminates the process.
//
// Thread safety: every function may be called from any thread, also from inside a job.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <expected>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform::pool {

// The number of worker threads of the process-wide pool (the processor count).
unsigned thread_count();

// Runs fn() with every job it starts limited to `threads` threads, fn's own thread
// included; for tests and benchmarks that compare thread counts. REQUIRES: threads >= 1.
template <class F>
decltype(auto) with_threads(unsigned threads, F&& fn) {
  tbb::task_arena arena(static_cast<int>(threads));
  return arena.execute(std::forward<F>(fn));
}

namespace detail {

template <class R>
struct ExpectedParts;
template <class T, class E>
struct ExpectedParts<std::expected<T, E>> {
  using Value = T;
  using Error = E;
};

}  // namespace detail

// Maps every index in [0, n) through f, where f(std::size_t) returns std::expected<T, E>.
// Answers the n values in index order, or the first failure recorded.
template <class F>
auto map_range(std::size_t n, F&& f)
    -> std::expected<std::vector<typename detail::ExpectedParts<
                         std::invoke_result_t<F&, std::size_t>>::Value>,
                     typename detail::ExpectedParts<
                         std::invoke_result_t<F&, std::size_t>>::Error> {
  using Parts = detail::ExpectedParts<std::invoke_result_t<F&, std::size_t>>;
  using T = typename Parts::Value;
  using E = typename Parts::Error;

  std::vector<std::optional<T>> slots(n);
  std::atomic<bool> claimed{false};
  std::optional<std::variant<E, std::exception_ptr>> failure;
  auto claim = [&](auto&& what) {
    bool expected = false;
    if (claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
      failure.emplace(std::forward<decltype(what)>(what));
    }
  };

  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const auto& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i) {
      if (claimed.load(std::memory_order_acquire)) return;
      try {
        auto result = f(i);
        if (result) {
          slots[i].emplace(std::move(*result));
        } else {
          claim(std::variant<E, std::exception_ptr>(std::in_place_index<0>,
                                                    std::move(result.error())));
        }
      } catch (...) {
        claim(std::variant<E, std::exception_ptr>(std::in_place_index<1>,
                                                  std::current_exception()));
      }
    }
  });

  if (failure) {
    if (failure->index() == 1) std::rethrow_exception(std::get<1>(*failure));
    return std::unexpected(std::move(std::get<0>(*failure)));
  }
  std::vector<T> values;
  values.reserve(n);
  for (auto& slot : slots) values.push_back(std::move(*slot));
  return values;
}

// Maps every item of `items` through f, where f(const In&) returns std::expected<T, E>;
// the same contract as map_range.
template <class In, class F>
auto map(std::span<const In> items, F&& f) {
  return map_range(items.size(), [&](std::size_t i) { return f(items[i]); });
}

}  // namespace platform::pool
