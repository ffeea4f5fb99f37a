// The one application state, built once when the program starts and kept until it ends.
//
// Holds what a chain load shares with the rest of the program: the cache, the data
// settings, the load lock and the cancel flag. Each member is reference-counted so that
// a command running on the blocking pool can keep its own reference for as long as it
// runs. The members never change after construction; what they point to is shared:
//   - store: immutable, safe from any thread;
//   - settings: a path; every read goes to disk;
//   - load_lock: guards no data; a load holds it from before it checks its request until
//     its window has been read back, so loads run one at a time;
//   - cancel: set by the cancel command without any lock, cleared by a load right after
//     it takes the load lock and read once per batch; no ordering is implied.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/settings/settings.h"
#include "store/store.h"

namespace quandrel_lib {

struct AppState {
  // `data_dir` is the per-user application data directory: the cache root, and the
  // folder of data-settings.json.
  explicit AppState(const std::filesystem::path& data_dir)
      : store(std::make_shared<const store::Store>(data_dir)),
        settings(std::make_shared<const settings::Settings>(data_dir / "data-settings.json")),
        load_lock(std::make_shared<std::mutex>()),
        cancel(std::make_shared<std::atomic<bool>>(false)) {}

  std::shared_ptr<const store::Store> store;
  std::shared_ptr<const settings::Settings> settings;
  std::shared_ptr<std::mutex> load_lock;
  std::shared_ptr<std::atomic<bool>> cancel;
};

}  // namespace quandrel_lib
