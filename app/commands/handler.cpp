/*
 * Looks up each request's command by its name and passes it to commands::dispatch, with a context
 * built from the borrowed state, save dialog, vendor addresses and memory probe.
 */
#include "app/commands/handler.h"

#include <utility>

#include "app/commands/command.h"
#include "app/commands/dispatch.h"

namespace quandrel_lib {

Handler::Handler(AppState& state, platform::ipc::SaveDialog& save_dialog, VendorAddresses vendors,
                 MemoryProbe available_memory)
    : state_(state),
      save_dialog_(save_dialog),
      vendors_(std::move(vendors)),
      available_memory_(std::move(available_memory)) {}

bool Handler::handle(platform::ipc::Request& request) {
  const commands::Command* command = commands::find_command(request.command);
  // An unknown name leaves the request as it came, so the host can refuse it.
  if (command == nullptr) return false;
  commands::dispatch(*command, {state_, save_dialog_, vendors_, available_memory_}, request);
  return true;
}

}  // namespace quandrel_lib
