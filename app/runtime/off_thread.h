// Runs a command's blocking work on the pool for blocking work and hands its outcome on.
//
// off_thread(work, then) runs `work` on a worker of the pool (runtime/blocking_pool.h)
// and then `then` on the same worker with what `work` returned, a std::expected<T,
// AppError>. A `work` that throws does not end the process: `then` receives the error kind
// "internal" with the exception's text (what() of a std::exception, "unknown failure"
// otherwise). When the pool cannot take the job (no thread can be started), `then` runs on
// the calling thread with "internal" and the failure's text, so `then` always runs exactly
// once. `then` must not throw (what leaves it is dropped).
//
// Both closures are moved into the job; they must own what they use, or borrow only what
// outlives the job (the application state does).
#pragma once

#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "app/app_error.h"
#include "app/runtime/blocking_pool.h"

namespace quandrel_lib {

template <class Work, class Then>
void off_thread(Work work, Then then, runtime::BlockingPool& pool = runtime::blocking_pool()) {
  using Result = std::invoke_result_t<Work&>;
  struct Job {
    Work work;
    Then then;
  };
  // Held apart from the pool's copy, so that a job the pool refuses can still answer.
  std::shared_ptr<std::optional<Job>> job;
  try {
    job = std::make_shared<std::optional<Job>>();
  } catch (...) {
    then(Result(std::unexpected(internal_failure(std::current_exception()))));
    return;
  }
  job->emplace(Job{std::move(work), std::move(then)});
  try {
    pool.submit([job] {
      Job& held = **job;
      Result result = [&]() -> Result {
        try {
          return held.work();
        } catch (...) {
          return std::unexpected(internal_failure(std::current_exception()));
        }
      }();
      held.then(std::move(result));
    });
  } catch (...) {
    (*job)->then(Result(std::unexpected(internal_failure(std::current_exception()))));
  }
}

}  // namespace quandrel_lib
