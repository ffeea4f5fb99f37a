// A host facility that the page reaches beside the program's own commands: a request
// whose command reads "plugin:<name>|<operation>" goes to the plug-in registered under
// <name>, and only when the page is granted that operation; any other command goes to
// the program's command handler.
//
// The facilities and the operations the page is granted:
//   app       version                 the running application's version text
//   process   restart                 relaunch the installed program (exit is not granted)
//   updater   check                   null, or the offered update {"version": ...}
//             download_and_install    {"onEvent": channel}: events in order
//                                     {"event":"Started","data":{"contentLength":n|null}},
//                                     {"event":"Progress","data":{"chunkLength":n}}, ...,
//                                     {"event":"Finished"}; answers null once installed
//   dialog    (none)                  registered for the back end's save dialog only
// A request for an operation that is not granted, or for a plug-in that is not
// registered, is refused with a plain text naming it, and the plug-in never sees it.
//
// Thread safety: handle() is called on the host's main thread and must not block; a
// plug-in that does slow work answers later, from any thread, through the Reply.
#pragma once

#include <string_view>

#include "platform/ipc/request.h"

namespace platform::ipc {

class Plugin {
 public:
  virtual ~Plugin() = default;

  // Takes the request when `operation` is one of this plug-in's and answers it (now or
  // later); returns false, leaving the request untouched and unanswered, otherwise.
  virtual bool handle(std::string_view operation, Request& request) = 0;
};

}  // namespace platform::ipc
