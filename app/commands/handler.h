// The command handler: the one door through which the page reaches the back end.
//
// Every host (the desktop window, the browser test host, tests and benchmarks) hands it
// each request whose command is not a host facility. It picks the command by its exact
// name, reads the arguments, and either runs a quick command to completion on the
// calling thread or starts the command as a task on the runtime's blocking pool, which
// answers through the request's Reply when it is done. Every request it takes is answered
// exactly once.
//
// Thread safety: handle() is called from one thread at a time (the host's main thread);
// the tasks it starts run concurrently with it and with each other.
#pragma once

#include "app/app_state.h"
#include "app/loading/load_window.h"
#include "platform/ipc/request.h"
#include "platform/ipc/save_dialog.h"

namespace quandrel_lib {

class Handler {
 public:
  // Borrows the state and the save dialog for the handler's life and for the life of
  // every task it starts (in the program both live until the process ends). `vendors`
  // says where the loads and the terminal probe reach the vendors: the program's own
  // addresses by default, fakes on 127.0.0.1 in tests. `available_memory` is the free
  // memory the loads count on (LoadSystem::available_memory, called on a load's thread):
  // left empty, as the program leaves it, the system's own reading; the browser test host
  // states it, so that its tests can see a window refused for memory and a loaded chain
  // released to make room.
  Handler(AppState& state, platform::ipc::SaveDialog& save_dialog, VendorAddresses vendors = {},
          MemoryProbe available_memory = {});

  // Takes the request when its command is one of the program's, and answers it (now or
  // from a task). Returns false, leaving the request untouched and unanswered, for any
  // other name: the host then refuses it with its own "command not found" text.
  bool handle(platform::ipc::Request& request);

 private:
  AppState& state_;
  platform::ipc::SaveDialog& save_dialog_;
  const VendorAddresses vendors_;
  const MemoryProbe available_memory_;
};

}  // namespace quandrel_lib
