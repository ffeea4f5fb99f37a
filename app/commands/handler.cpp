#include "app/commands/handler.h"

#include <utility>

#include "app/commands/command.h"
#include "app/commands/dispatch.h"

namespace quandrel_lib {

Handler::Handler(AppState& state, platform::ipc::SaveDialog& save_dialog, VendorAddresses vendors)
    : state_(state), save_dialog_(save_dialog), vendors_(std::move(vendors)) {}

bool Handler::handle(platform::ipc::Request& request) {
  const commands::Command* command = commands::find_command(request.command);
  if (command == nullptr) return false;
  commands::dispatch(*command, {state_, save_dialog_, vendors_}, request);
  return true;
}

}  // namespace quandrel_lib
