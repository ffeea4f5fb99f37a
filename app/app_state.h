// The one application state, built once when the program starts and kept until it ends.
//
// Members, in this order (every command reaches them through the handler's context):
//   loaded      the loaded-chain slot: a lock around the chain of the last successful
//               load, empty at start (app/chain/loaded_chain.h)
//   store_root  the per-user application data directory: the root of the chain cache
//   library     the strategy library's handle (strategies.json in the data directory)
//   settings    the data settings' handle (data-settings.json in the data directory)
//   load_lock   guards no data; a load holds it from before it checks its request until
//               its window has been read back, so loads run one at a time, and a clear of
//               the cache waits for it
//   cancel      set by `cancel_load` without any lock, cleared by a load right after it
//               takes the load lock, read by it around each batch, before each day it
//               reads back, and by its vendor source's transport and retry pauses, which
//               stop at once; no ordering is implied
// Every member but the slot is shared and reference-counted, so that a command on the
// blocking pool can keep its own reference for as long as it runs. The members never
// change after construction; each carries its own synchronisation, and no lock of the
// state is taken while another is held (except inside a load, as the pipeline says).
//
// The data directory is only named here: nothing creates it until something is written.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/chain/loaded_chain.h"
#include "app/library/library.h"
#include "app/settings/settings.h"

namespace quandrel_lib {

struct AppState {
  explicit AppState(const std::filesystem::path& data_dir)
      : store_root(std::make_shared<const std::filesystem::path>(data_dir)),
        library(std::make_shared<const library::Library>(data_dir / "strategies.json")),
        settings(std::make_shared<const settings::Settings>(data_dir / "data-settings.json")),
        load_lock(std::make_shared<std::mutex>()),
        cancel(std::make_shared<std::atomic<bool>>(false)) {}

  ChainSlot loaded;
  std::shared_ptr<const std::filesystem::path> store_root;
  std::shared_ptr<const library::Library> library;
  std::shared_ptr<const settings::Settings> settings;
  std::shared_ptr<std::mutex> load_lock;
  std::shared_ptr<std::atomic<bool>> cancel;
};

}  // namespace quandrel_lib
