#include "app/runtime/blocking_pool.h"

#include <system_error>
#include <thread>
#include <utility>

namespace quandrel_lib::runtime {

BlockingPool::~BlockingPool() {
  std::unique_lock hold(mutex_);
  stopping_ = true;
  wake_.notify_all();  // idle workers leave at once
  gone_.wait(hold, [&] { return workers_ == 0 && jobs_.empty(); });
}

void BlockingPool::submit(std::function<void()> job) {
  std::unique_lock hold(mutex_);
  jobs_.push_back(std::move(job));
  if (idle_ >= jobs_.size() || workers_ >= kMaxWorkers) {
    wake_.notify_one();
    return;
  }
  try {
    std::thread(&BlockingPool::work, this).detach();
    ++workers_;
  } catch (...) {
    // A busy worker takes the job when it frees up; with none the job would never run.
    if (workers_ == 0) {
      jobs_.pop_back();
      throw;
    }
  }
}

std::size_t BlockingPool::workers() const {
  const std::lock_guard hold(mutex_);
  return workers_;
}

void BlockingPool::work() {
  std::unique_lock hold(mutex_);
  while (true) {
    if (jobs_.empty()) {
      ++idle_;
      wake_.wait_for(hold, idle_life_, [&] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (jobs_.empty()) break;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    hold.unlock();
    try {
      job();
    } catch (...) {
    }
    job = nullptr;  // the job's captures go before the pool is told it ended
    hold.lock();
  }
  --workers_;
  gone_.notify_all();
}

BlockingPool& blocking_pool() {
  static BlockingPool& pool = *new BlockingPool;  // never destroyed: workers may outlive main
  return pool;
}

}  // namespace quandrel_lib::runtime
