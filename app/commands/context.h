// What every command body receives besides its arguments: the one application state, the
// host's save dialog, where the vendors are reached and the memory loads count on. All
// outlive every command (in the program they live as long as the process).
#pragma once

#include "app/app_state.h"
#include "app/loading/load_window.h"
#include "platform/ipc/save_dialog.h"

namespace quandrel_lib::commands {

struct Context {
  AppState& state;
  platform::ipc::SaveDialog& save_dialog;
  // The program's own addresses; tests point them at fakes on 127.0.0.1.
  const VendorAddresses& vendors;
  // Empty in the program: the system's reading. The browser test host states it.
  const MemoryProbe& available_memory;
};

}  // namespace quandrel_lib::commands
