// The pool for blocking work: where every command that is not a quick command runs.
//
// A command may block its thread for minutes (a chain load, a save dialog the user leaves
// open, a second load waiting for the load lock), so the pool never makes one job wait
// for another: a job goes to an idle worker, or to a new worker when none is idle, up to
// kMaxWorkers at once (beyond that, jobs wait in arrival order for the first worker that
// frees up). A worker left idle for a while ends, so a quiet program keeps no threads.
//
// The process-wide pool (blocking_pool()) is never destroyed: its workers are detached and
// may still run while the process ends, which must then end without running the state's
// destructors (the program leaves through _exit). A pool made by a test is destroyed only
// once every job it took has ended.
//
// Thread safety: submit may be called from any thread, a worker's own included.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quandrel_lib::runtime {

class BlockingPool {
 public:
  static constexpr std::size_t kMaxWorkers = 256;

  // `idle_life`: how long a worker with nothing to do waits for a job before it ends.
  explicit BlockingPool(std::chrono::milliseconds idle_life = std::chrono::seconds(30))
      : idle_life_(idle_life) {}
  // Waits until every job taken has ended and every worker has left.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs `job` on a worker. A job must not throw (what leaves it is caught and dropped).
  // Throws std::system_error when no worker exists and none can be started, and
  // std::bad_alloc; the job is then not run.
  void submit(std::function<void()> job);

  // Workers alive now, busy or idle; for tests.
  std::size_t workers() const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> jobs_;
  const std::chrono::milliseconds idle_life_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// The process-wide pool; created on first use, never destroyed.
BlockingPool& blocking_pool();

}  // namespace quandrel_lib::runtime
