// Where a request goes: to a host facility (a plug-in) when its command reads
// "plugin:<name>|<operation>" and the page is granted that operation, otherwise to the
// program's command handler. Every host routes through one Router, so the page's grants
// and the refusal texts are the same in the desktop window and in the browser test host.
//
// The page's grants (the one capability of the main window; nothing else is reachable):
//   app      version
//   process  restart                      (exit is not granted)
//   updater  check, download, install, download_and_install
// The save dialog is the back end's alone: no page operation reaches it.
//
// Refusals are plain texts (JSON strings) that name what was refused:
//   "command <cmd> not found"                       the handler did not take the command
//   "plug-in operation <name>|<operation> is not allowed"
//   "plug-in <name> is not registered"
//   "plug-in operation <name>|<operation> not found" granted, but the plug-in lacks it
//
// No exception leaves route(): one thrown by a plug-in or the handler answers the request
// (when it still holds its Reply) with the plain text "internal error: <what>".
//
// Thread safety: add_plugin before the first request; route on the host's main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ipc/plugin.h"
#include "platform/ipc/request.h"

namespace platform::ipc {

class Router {
 public:
  // The program's command handler: takes the request and answers it, or returns false
  // and leaves it untouched (quandrel_lib::Handler::handle).
  using Commands = std::function<bool(Request&)>;

  explicit Router(Commands commands) : commands_(std::move(commands)) {}

  // Registers a host facility under `name` ("updater", say). The page reaches only the
  // operations granted above.
  void add_plugin(std::string name, std::shared_ptr<Plugin> plugin);

  void route(Request request);

 private:
  void dispatch(Request& request);

  Commands commands_;
  std::map<std::string, std::shared_ptr<Plugin>, std::less<>> plugins_;
};

// `text` as one JSON string value: the form of the plain-text refusals and of a text
// answer.
std::string json_string(std::string_view text);

}  // namespace platform::ipc
